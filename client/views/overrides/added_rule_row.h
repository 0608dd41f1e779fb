#pragma once

// One row of a profile's added rules as the view reads it. Ids travel as
// text: a snowflake id does not fit a script number exactly.

#include "common/record.h"

#include <QString>

struct AddedRuleRow {
    QString id;
    QString value;
    bool selected = false;

#define ADDED_RULE_ROW_FIELDS(F) F(id, "ruleId", Skip) F(value, "value", Skip) F(selected, "selected", Skip)
    PELKO_RECORD(AddedRuleRow, ADDED_RULE_ROW_FIELDS)
#undef ADDED_RULE_ROW_FIELDS
};
