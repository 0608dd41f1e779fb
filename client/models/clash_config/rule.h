#pragma once

// One user rule line kept by the rule store.

#include "common/record.h"

#include <QList>
#include <QString>

#include <optional>

struct Rule {
    qint64 id = 0;
    QString value;
    std::optional<QString> order;

#define RULE_FIELDS(F) F(id, "id", Required) F(value, "value", Required) F(order, "order", Optional)
    PELKO_RECORD(Rule, RULE_FIELDS)
    PELKO_RECORD_JSON(Rule, RULE_FIELDS)
#undef RULE_FIELDS

    // A new rule for the line: a fresh id and no order yet.
    [[nodiscard]] static Rule create(const QString &line);
};

namespace RulesExt {
// A copy of rules with rule put in: in place of the first rule with its id,
// else at the front.
[[nodiscard]] QList<Rule> copyAndPut(const QList<Rule> &rules, const Rule &rule);
}  // namespace RulesExt
