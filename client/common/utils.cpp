/*
 * Collects small helpers that mostly stand alone: ids and random text, time and label formatting,
 * header and locale parsing, and the choice of a local address. The random ones share one
 * generator per thread, and id also keeps a process-wide counter. Header parsing runs in two
 * steps, headerParameters splitting and unquoting what getFileNameForDisposition then picks from.
 */
#include "common/utils.h"

#include "common/clock.h"
#include "common/date_time_ext.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>

using namespace Qt::StringLiterals;

namespace Utils {

QKeyCombination controlSingleActivator() { return QKeyCombination(Qt::ControlModifier, Qt::Key_W); }

namespace {

// Non-cryptographic: none of these values is a secret.
std::mt19937 &rng() {
    // One generator per thread, seeded on first use, so callers on different threads need no lock.
    thread_local std::mt19937 gen(std::random_device{}());
    return gen;
}

int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng()); }

}  // namespace

QString id() {
    // The clock gives milliseconds; the counter keeps the microsecond part
    // increasing so ids made in one process sort by creation.
    static std::atomic<qint64> last{0};
    const qint64 wallUs = Clock::instance().nowMSecsSinceEpoch() * 1000;
    qint64 prev = last.load();
    qint64 us = 0;
    do {
        // Takes the clock unless the last id has already reached it: a second id in the same
        // millisecond gets the previous number plus 1, and so does one made after the clock was
        // set back. When another thread wins the exchange, `prev` is reloaded and the number
        // worked out again, so no two ids share one.
        us = std::max(wallUs, prev + 1);
    } while (!last.compare_exchange_weak(prev, us));
    // Eight letters from two draws of the generator, four from each (26^4
    // is far below 2^32): the engine link makes an id for every request.
    char letters[8];
    for (int half = 0; half < 2; ++half) {
        auto draw = static_cast<std::uint32_t>(rng()());
        // Reads the draw as base-26 digits, lowest first: 27 gives 1, 1, 0, 0 and so "bbaa".
        for (int i = 0; i < 4; ++i, draw /= 26) letters[half * 4 + i] = char('a' + draw % 26);
    }
    return QString::number(us) + QLatin1StringView(letters, 8);
}

QString uuidV4() {
    unsigned char b[16];
    for (auto &x : b) x = static_cast<unsigned char>(uniform(0, 255));
    // The upper half of this byte is the version, 4; the top two bits of b[8] are the variant,
    // binary 10. A byte of 0xFF becomes 0x4F here and 0xBF there.
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(b), 16).toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' +
           hex.mid(20, 12);
}

QString generateRandomString() {
    static const QString alnum = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s;
    // 20 to 200 characters, both ends included.
    const int length = 20 + uniform(0, 180);
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        // An even chance for each character between a letter or digit and one from the CJK range,
        // whose code points all fit a single QChar.
        if (uniform(0, 1) == 0) out += alnum.at(uniform(0, int(alnum.size()) - 1));
        else out += QChar(char16_t(uniform(0x4E00, 0x9FA5)));
    }
    return out;
}

QString getDateStringLast2(qint64 n) {
    // The leading zero pads single digits and is cut off otherwise: 7 gives "07", 12 gives "12".
    // Larger numbers lose their front, 123 giving "23", so callers must stay below 100.
    const QString s = u"0"_s + QString::number(n);
    return s.right(2);
}

QString getTimeText(std::optional<qint64> ms) {
    if (!ms || *ms < 0) return u"00:00:00"_s;
    const double s = double(*ms) / 1000.0;
    const auto hours = qint64(std::floor(s / 3600));
    // Capped because the two-digit form would show 100 hours as "00". Below the cap, 3,661,000 ms
    // gives "01:01:01".
    if (hours > 99) return u"99:59:59"_s;
    const auto minutes = qint64(std::floor(std::fmod(s / 60, 60)));
    const auto seconds = qint64(std::floor(std::fmod(s, 60)));
    return getDateStringLast2(hours) + u':' + getDateStringLast2(minutes) + u':' + getDateStringLast2(seconds);
}

QString getOverwriteLabel(const QString &label) {
    static const QRegularExpression suffix(u"\\((\\d+)\\)$"_s);
    const auto m = suffix.match(label);
    if (!m.hasMatch()) return label + u"(1)"_s;
    // Any number of digits: count in decimal text so no width overflows.
    QString digits = m.captured(1);
    // Adds one from the right, turning nines to zeros until a digit can take the carry: "a(199)"
    // becomes "a(200)". If all were nines a 1 goes in front, so "a(99)" becomes "a(100)".
    int i = int(digits.size()) - 1;
    while (i >= 0 && digits[i] == u'9') digits[i--] = u'0';
    if (i < 0) digits.prepend(u'1');
    else digits[i] = QChar(digits[i].unicode() + 1);
    return label.left(m.capturedStart(0)) + u'(' + digits + u')';
}

namespace {

// Splits a header value "type; a=1; b=\"x;y\"" into its parameters, honouring
// quoted strings and backslash escapes inside them.
QList<std::pair<QString, QString>> headerParameters(const QString &value) {
    QList<std::pair<QString, QString>> out;
    QStringList parts;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // An escaped pair is copied whole, so an escaped quote does not end the quoted part. The
        // backslash stays for now, as the unquoting below still needs it.
        if (quoted && c == u'\\' && i + 1 < value.size()) {
            cur += c;
            cur += value.at(++i);
            continue;
        }
        if (c == u'"') quoted = !quoted;
        if (c == u';' && !quoted) {
            parts.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts.push_back(cur);
    for (qsizetype p = 1; p < parts.size(); ++p) {  // parts[0] is the value itself
        const qsizetype eq = parts[p].indexOf(u'=');
        // A part without "=" is no parameter and is skipped; this also covers the empty part after
        // a trailing semicolon.
        if (eq < 0) continue;
        const QString name = parts[p].left(eq).trimmed().toLower();
        QString v = parts[p].mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) {
            v = v.mid(1, v.size() - 2);
            QString unescaped;
            for (qsizetype i = 0; i < v.size(); ++i) {
                // Steps over the backslash and keeps the character after it, so an escaped
                // backslash yields one.
                if (v.at(i) == u'\\' && i + 1 < v.size()) ++i;
                unescaped += v.at(i);
            }
            v = unescaped;
        }
        out.push_back({name, v});
    }
    return out;
}

}  // namespace

std::optional<QString> getFileNameForDisposition(const std::optional<QString> &header) {
    if (!header) return std::nullopt;
    QString star;
    QString plain;
    for (const auto &[name, value] : headerParameters(*header)) {
        // The first non-empty value of each name wins, and repeats are ignored.
        if (name == u"filename*" && star.isEmpty()) star = value;
        else if (name == u"filename" && plain.isEmpty()) plain = value;
    }
    if (!star.isEmpty()) {
        // The name follows the two quotes: UTF-8''a%20b.txt gives "a b.txt". Without that
        // separator the plain filename is used, whichever order the two came in.
        const QStringList pieces = star.split(u"''"_s);
        if (pieces.size() >= 2) return QUrl::fromPercentEncoding(pieces.at(1).toUtf8());
    }
    if (!plain.isEmpty()) return plain;
    return std::nullopt;
}

std::optional<LocaleParts> getLocaleForString(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QStringList p = text->split(u'_');
    switch (p.size()) {
    case 1:
        return LocaleParts{p[0], std::nullopt, std::nullopt};
    case 2:
        // With two parts the second goes into the last field and the middle one stays empty: zh_CN
        // fills first and last, zh_Hans_CN all three. Four or more parts give none.
        return LocaleParts{p[0], std::nullopt, p[1]};
    case 3:
        return LocaleParts{p[0], p[1], p[2]};
    default:
        return std::nullopt;
    }
}

QString getLocalIpAddress() {
    struct Candidate {
        QString name;
        QList<QHostAddress> addresses;
        bool wifi = false;
        bool hasV4 = false;
    };
    QList<Candidate> candidates;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp)) continue;
        Candidate c{iface.name(), {}, NetworkInterfaceExt::isWifi(iface.name()), false};
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.isLoopback() || a.isLinkLocal()) continue;
            c.addresses.push_back(a);
            if (a.protocol() == QAbstractSocket::IPv4Protocol) c.hasV4 = true;
        }
        candidates.push_back(std::move(c));
    }
    // Wi-Fi goes first, then interfaces with an IPv4 address. The sort is stable, so equals keep
    // the system's order. A Wi-Fi interface with only IPv6 still comes before a wired one with
    // IPv4.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.wifi != b.wifi) return a.wifi;
        return a.hasV4 && !b.hasV4;
    });
    for (auto &c : candidates) {
        // An interface that is up may have had only loopback or link-local addresses, which were
        // left out above; the next one is tried then.
        if (c.addresses.isEmpty()) continue;
        std::stable_sort(c.addresses.begin(), c.addresses.end(), [](const QHostAddress &a, const QHostAddress &b) {
            return a.protocol() == QAbstractSocket::IPv4Protocol && b.protocol() != QAbstractSocket::IPv4Protocol;
        });
        QHostAddress first = c.addresses.first();
        // Without this an IPv6 address could be printed with its "%" zone suffix.
        first.setScopeId(QString());
        return first.toString();
    }
    return QString();
}

QString logFile() { return u"PelkoClient_"_s + DateTimeExtension::show(Clock::instance().now()) + u".log"_s; }

QString getBackupFileName() {
    return u"PelkoClient_backup_"_s + DateTimeExtension::show(Clock::instance().now()) + u".zip"_s;
}

}  // namespace Utils

namespace NetworkInterfaceExt {
// Goes by the name alone: "wlan" or "wi-fi" may stand anywhere in it, so wlan0 matches, while the
// last two must be the whole name.
bool isWifi(const QString &interfaceName) {
    const QString n = interfaceName.toLower();
    return n.contains(u"wlan"_s) || n.contains(u"wi-fi"_s) || n == u"en0"_s || n == u"eth0"_s;
}
}  // namespace NetworkInterfaceExt
