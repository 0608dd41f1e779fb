#pragma once

// Small records the editable lists pass around: one field of an add or edit
// dialog, and the outcome of one failed provider update.

#include "common/record.h"
#include "models/common/closure.h"

#include <QString>

#include <optional>

struct Field {
    // From the entered text to an error text; none means valid.
    using Validator = Closure<std::optional<QString>(const std::optional<QString> &)>;

    QString label;
    QString value;  // what the dialog starts with ("" for a new entry)
    Validator validator;

#define FIELD_FIELDS(F) F(label, "", Skip) F(value, "", Skip) F(validator, "", Skip)
    PELKO_RECORD(Field, FIELD_FIELDS)
#undef FIELD_FIELDS
};

struct UpdatingMessage {
    QString label;    // the provider's name
    QString message;  // the error text

#define UPDATING_MESSAGE_FIELDS(F) F(label, "", Skip) F(message, "", Skip)
    PELKO_RECORD(UpdatingMessage, UPDATING_MESSAGE_FIELDS)
#undef UPDATING_MESSAGE_FIELDS
};
