#pragma once

// One user rule line kept by the rule store.

#include "common/record.h"

#include <QString>

#include <optional>

struct Rule {
    qint64 id = 0;
    QString value;
    std::optional<QString> order;

#define RULE_FIELDS(F) F(id, "id", Required) F(value, "value", Required) F(order, "order", Optional)
    PELKO_RECORD(Rule, RULE_FIELDS)
    PELKO_RECORD_JSON(Rule, RULE_FIELDS)
};
