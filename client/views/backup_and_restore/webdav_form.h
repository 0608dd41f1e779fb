#pragma once

// The checks of the WebDAV form, run when the user saves: each field's
// message, empty when the field is fine.

#include <QString>

namespace webdav_form {

struct Errors {
    QString address;
    QString account;
    QString password;

    [[nodiscard]] bool ok() const { return address.isEmpty() && account.isEmpty() && password.isEmpty(); }
};

// The address must start with "http://", "https://" or "ftp://", written in
// lower case; whether the server behind it answers is the exchange's to say.
// Account and password must not be empty.
[[nodiscard]] Errors check(const QString &address, const QString &account, const QString &password);

}  // namespace webdav_form
