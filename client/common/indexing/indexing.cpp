/*
 * Makes a key between two neighbours, preferring a short one: a bare integer part where one fits,
 * otherwise an integer part with a longer fraction. Both keys are validated first, because the
 * digit arithmetic relies on known characters and on fractions without trailing zeros. The integer
 * part is then stepped up or down, and midpoint() works on the fractions alone. No state is kept,
 * so equal arguments give equal keys.
 */
#include "common/indexing/indexing.h"

namespace {

// The digits stand in ascending character order, so plain text comparison agrees with their
// values.
constexpr QStringView kDigits = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kBase = 62;
const QString kSmallestInteger = QStringLiteral("A") + QString(26, u'0');

int digitValue(QChar c) { return int(kDigits.indexOf(c)); }
QChar digit(int value) { return kDigits.at(value); }

[[noreturn]] void fail(const QString &message) { throw OrderKeyError(message); }

// Length of the integer part that `head` announces; 0 when it is no letter.
int integerLength(QChar head) {
    // The length counts the head itself: 'a' and 'Z' give 2, 'b' and 'Y' give 3, 'z' and 'A' give
    // 27.
    const char16_t h = head.unicode();
    if (h >= u'a' && h <= u'z') return int(h - u'a') + 2;
    if (h >= u'A' && h <= u'Z') return int(u'Z' - h) + 2;
    return 0;
}

QString integerPart(const QString &key) {
    const int length = integerLength(key.at(0));
    if (length == 0) fail(QStringLiteral("Invalid order key head: ") + key.at(0));
    if (length > key.size()) fail(QStringLiteral("Invalid order key: ") + key);
    return key.left(length);
}

void validateKey(const QString &key) {
    // Must come before integerPart(), which reads the first character.
    if (key.isEmpty()) fail(QStringLiteral("Invalid order key: ") + key);
    // Refused as a key because nothing could sort below it: a fraction only moves a key up.
    if (key == kSmallestInteger) fail(QStringLiteral("Invalid order key: ") + key);
    const QString integer = integerPart(key);
    const QString fraction = key.mid(integer.size());
    // A trailing zero would leave no room: nothing sorts between "a1" and "a10".
    if (!fraction.isEmpty() && fraction.back() == u'0') fail(QStringLiteral("Invalid order key: ") + key);
    // Keys arrive from backups: a character outside the alphabet has no
    // value to compute with.
    for (qsizetype i = 1; i < key.size(); ++i)
        if (digitValue(key.at(i)) < 0) fail(QStringLiteral("Invalid order key: ") + key);
}

void checkIntegerLength(const QString &integer) {
    if (integer.isEmpty() || integerLength(integer.at(0)) != integer.size())
        fail(QStringLiteral("Invalid integer part of order key: ") + integer);
}

std::optional<QString> increment(const QString &x) {
    checkIntegerLength(x);
    const QChar head = x.at(0);
    QString digits = x.mid(1);
    bool carry = true;
    for (qsizetype i = digits.size() - 1; carry && i >= 0; --i) {
        const int d = digitValue(digits.at(i)) + 1;
        if (d == kBase) {
            digits[i] = u'0';
        } else {
            digits[i] = digit(d);
            carry = false;
        }
    }
    if (!carry) return QString(head) + digits;
    if (head == u'Z') return QStringLiteral("a0");
    if (head == u'z') return std::nullopt;
    const QChar next(head.unicode() + 1);
    // The new head fixes a new length: "az" grows to "b00", while "Yzz" shrinks to "Z0".
    if (next.unicode() > u'a') digits += u'0';
    else digits.chop(1);
    return QString(next) + digits;
}

std::optional<QString> decrement(const QString &x) {
    checkIntegerLength(x);
    const QChar head = x.at(0);
    QString digits = x.mid(1);
    bool borrow = true;
    for (qsizetype i = digits.size() - 1; borrow && i >= 0; --i) {
        const int d = digitValue(digits.at(i)) - 1;
        if (d == -1) {
            digits[i] = digit(kBase - 1);
        } else {
            digits[i] = digit(d);
            borrow = false;
        }
    }
    if (!borrow) return QString(head) + digits;
    if (head == u'a') return QStringLiteral("Zz");
    if (head == u'A') return std::nullopt;
    const QChar previous(head.unicode() - 1);
    // Mirrors increment(): "Z0" grows to "Yzz", and "b00" shrinks to "az".
    if (previous.unicode() < u'Z') digits += digit(kBase - 1);
    else digits.chop(1);
    return QString(previous) + digits;
}

QString orderMessage(const QString &a, const std::optional<QString> &b) {
    return QStringLiteral("Second order key must be greater than the first: ") + a + QStringLiteral(", ") +
           b.value_or(QStringLiteral("null"));
}

// A digit run strictly between two fractions; b none is the open end.
QString midpoint(const QString &a, const std::optional<QString> &b) {
    if (b && a >= *b) fail(orderMessage(a, b));
    if ((!a.isEmpty() && a.back() == u'0') || (b && !b->isEmpty() && b->back() == u'0'))
        fail(QStringLiteral("Trailing zeros are not allowed: ") + a + QStringLiteral(", ") +
             b.value_or(QStringLiteral("null")));
    if (b) {
        // A shared prefix is kept, with a read as if padded by zeros: "" and "01" give "0" plus
        // the midpoint of "" and "1", which ends as "00V".
        qsizetype n = 0;
        while (n < b->size() && (n < a.size() ? a.at(n) : QChar(u'0')) == b->at(n)) ++n;
        if (n > 0) return b->left(n) + midpoint(a.mid(n), b->mid(n));
    }
    const int da = a.isEmpty() ? 0 : digitValue(a.at(0));
    const int db = (b && !b->isEmpty()) ? digitValue(b->at(0)) : kBase;
    // Halves round up: digits 1 and 4 give 3. With an open end db is 62, so an empty a gives digit
    // 31, "V".
    if (db - da > 1) return QString(digit((da + db + 1) / 2));
    // The first digits are neighbours here, so b's first digit alone lies above a and below the
    // longer b: "1" and "25" give "2".
    if (b && b->size() > 1) return b->left(1);
    // Keeping a's digit already stays below b, so the rest has an open end: "1" and "2" give "1V".
    return QString(digit(da)) + midpoint(a.mid(1), std::nullopt);
}

}  // namespace

Indexing &Indexing::instance() {
    static Indexing indexing;
    return indexing;
}

std::optional<QString> Indexing::generateKeyBetween(const std::optional<QString> &a,
                                                    const std::optional<QString> &b) const {
    if (a) validateKey(*a);
    if (b) validateKey(*b);
    if (a && b && *a >= *b) fail(orderMessage(*a, b));
    if (!a && !b) return QStringLiteral("a0");
    if (!a) {
        const QString ib = integerPart(*b);
        const QString fb = b->mid(ib.size());
        // The fraction fb cannot be empty here, since validateKey() refuses the bare smallest
        // integer.
        if (ib == kSmallestInteger) return ib + midpoint(QString(), fb);
        // Dropping b's fraction is enough to sort before it: "a1V" gives "a1".
        if (ib < *b) return ib;
        return decrement(ib);
    }
    const QString ia = integerPart(*a);
    const QString fa = a->mid(ia.size());
    if (b) {
        const QString ib = integerPart(*b);
        if (ib == ia) return ia + midpoint(fa, b->mid(ib.size()));
        const auto i = increment(ia);
        // "a1" and "a3" give "a2"; for "a1" and "a2" the step reaches b, so the fraction grows to
        // "a1V" instead.
        if (!i || *i < *b) return i;
        return ia + midpoint(fa, std::nullopt);
    }
    const auto i = increment(ia);
    if (i) return i;
    // After the largest integer part there is no step left, so the key continues in its fraction.
    return ia + midpoint(fa, std::nullopt);
}
