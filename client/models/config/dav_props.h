#pragma once

// The WebDAV backup target. The password is a credential: it is written as an
// empty text, left out of the text form and kept in secure storage.

#include "common/record.h"

#include <QString>

struct DAVProps {
    QString uri;
    QString user;
    QString password;
    QString fileName = QStringLiteral("backup.zip");

// clang-format off
#define DAV_PROPS_FIELDS(F) \
    F(uri, "uri", Required) F(user, "user", Required) F(password, "password", Required) F(fileName, "fileName", Optional)
// The text form and hash leave the password out; equality covers it.
#define DAV_PROPS_TEXT_FIELDS(F) \
    F(uri, "uri", Required) F(user, "user", Required) F(password, "password", Unlisted) F(fileName, "fileName", Optional)
    // clang-format on
    PELKO_RECORD(DAVProps, DAV_PROPS_TEXT_FIELDS)
    PELKO_RECORD_FROM_JSON(DAVProps, DAV_PROPS_FIELDS)
    [[nodiscard]] Json toJson() const;
    friend void to_json(Json &j, const DAVProps &v) { j = v.toJson(); }
};
