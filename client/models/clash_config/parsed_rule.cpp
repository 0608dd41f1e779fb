/*
 * Converts between a comma-separated rule line and its parts. Parsing takes the flags out wherever
 * they stand, then reads the first remaining part as the type, the last as the target and those
 * between as the payload. Writing uses one fixed order with the flags at the end, so a line may
 * come back arranged differently.
 */
#include "models/clash_config/parsed_rule.h"

#include <QStringList>

namespace {
const QString kSrc = QStringLiteral("src");
const QString kNoResolve = QStringLiteral("no-resolve");
}  // namespace

Result<ParsedRule> ParsedRule::parseString(const QString &line) {
    const QStringList parts = line.split(u',');
    QStringList rest;
    rest.reserve(parts.size());
    ParsedRule r;
    for (const QString &p : parts) {
        if (p == kSrc) r.src = true;
        else if (p == kNoResolve) r.noResolve = true;
        else rest.push_back(p);
    }
    if (rest.size() < 2) {
        return Result<ParsedRule>::error(QStringLiteral("rule needs a type and a target: ") + line);
    }
    r.ruleAction = RuleActionExt::fromValue(rest.first()).value_or(RuleAction::DOMAIN);
    if (r.ruleAction == RuleAction::SUB_RULE) r.subRule = rest.last();
    else r.ruleTarget = rest.last();
    // For AND,((a),(b)),P the parts are AND, ((a), (b)) and P, and joining the middle two restores
    // ((a),(b)). With only two parts the payload is empty but still set.
    const QString middle = rest.mid(1, rest.size() - 2).join(u',');
    if (r.ruleAction == RuleAction::RULE_SET) r.ruleProvider = middle;
    else r.content = middle;
    return Result<ParsedRule>::success(std::move(r));
}

namespace ParsedRuleExt {

QString value(const ParsedRule &rule) {
    QStringList parts;
    parts.push_back(RuleActionExt::value(rule.ruleAction));
    parts.push_back(rule.ruleAction == RuleAction::RULE_SET ? rule.ruleProvider.value_or(QString())
                                                            : rule.content.value_or(QString()));
    parts.push_back(rule.ruleAction == RuleAction::SUB_RULE ? rule.subRule.value_or(QString())
                                                            : rule.ruleTarget.value_or(QString()));
    if (RuleActionExt::hasParams(rule.ruleAction)) {
        if (rule.src) parts.push_back(kSrc);
        if (rule.noResolve) parts.push_back(kNoResolve);
    }
    return parts.join(u',');
}

}  // namespace ParsedRuleExt
