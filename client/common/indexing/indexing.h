#pragma once

// Fractional order keys: text keys that sort by plain comparison and between
// any two of which another key can be made, so moving one item never rewrites
// the keys of the others. Keys travel in backups between installs, so the
// keys made here must be exactly the ones every other install makes.
//
// A key is an integer part (a head letter that fixes its length, then base-62
// digits; lower-case heads for non-negative, upper-case for negative values)
// followed by a fraction of base-62 digits that never ends in "0".

#include <QString>

#include <optional>
#include <stdexcept>

// A key that is malformed, or two keys in the wrong order.
class OrderKeyError : public std::runtime_error {
public:
    explicit OrderKeyError(const QString &message) : std::runtime_error(message.toStdString()), _message(message) {}
    [[nodiscard]] const QString &message() const { return _message; }

private:
    QString _message;
};

class Indexing {
public:
    static Indexing &instance();

    // A key k with a < k < b; none stands for an open end. Gives none only at
    // the two ends of the key space. Throws OrderKeyError on a malformed key
    // or when a is not smaller than b.
    [[nodiscard]] std::optional<QString> generateKeyBetween(const std::optional<QString> &a,
                                                            const std::optional<QString> &b) const;
};
