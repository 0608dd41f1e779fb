/*
 * Makes rules with fresh ids and puts rules into copies of a list; iterating detaches the copy, so
 * the caller's list stays unchanged.
 */
#include "models/clash_config/rule.h"

#include "common/snowflake.h"

Rule Rule::create(const QString &line) {
    Rule r;
    r.id = Snowflake::instance().id();
    r.value = line;
    return r;
}

namespace RulesExt {

QList<Rule> copyAndPut(const QList<Rule> &rules, const Rule &rule) {
    QList<Rule> out = rules;
    for (auto &existing : out) {
        if (existing.id == rule.id) {
            existing = rule;
            return out;
        }
    }
    out.prepend(rule);
    return out;
}

}  // namespace RulesExt
