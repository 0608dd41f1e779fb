/*
 * Supplies network settings from a JSON file named by an environment variable, in builds that
 * allow it. current() loads once and keeps the result; load() reads the file within a size limit
 * and hands the bytes to parse(), which checks each member against the key table and stores it as
 * a text, a list or a port number. The first member that does not fit refuses the whole file, so a
 * caller gets the full set or an error. The accessors give none for a key the file did not set.
 */
#include "common/network_overrides.h"

#include "common/build_info.h"
#include "common/json.h"

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

using Kind = NetworkOverrides::Kind;

// The count depends on the kind: for a label it is the exact length; for a list it is the exact
// number of items when above 0, at least one item when 0, and no limit when negative. So
// ipCheckUrls takes 7 addresses and probeTargetUrls one or more. A name that is not in this table
// is refused by parse().
constexpr NetworkOverrides::Key kKeys[] = {
    {"appSecretHex", Kind::secretHex},
    {"rescueHkdfInfo", Kind::asciiLabel, 14},
    {"rescueAad", Kind::asciiLabel, 6},
    {"extraCaFile", Kind::filePath},
    // The gateway's endpoint table, its resolvers, the CDN optimiser and the
    // fallback tiers in object storage.
    {"hostA1", Kind::host},
    {"hostA2", Kind::host},
    {"hostB1", Kind::host},
    {"hostB2", Kind::host},
    {"addrE", Kind::ip},
    {"addrV", Kind::ip},
    {"addrC1", Kind::ip},
    {"addrC2", Kind::ip},
    {"builtinPort", Kind::port},
    {"resolverR1", Kind::httpsUrl},
    {"resolverR2", Kind::httpsUrl},
    {"resolverR3", Kind::httpsUrl},
    {"cdnRanges", Kind::subnetList},
    {"cdnSeeds", Kind::ipList},
    {"cdnProbePort", Kind::port},
    {"manifestUrl", Kind::url},
    {"rescueUrls", Kind::urlList},
    {"internetProbeAddr", Kind::ipv4},
    {"internetProbePort", Kind::port},
    // The client's own checks and probes.
    {"ipCheckUrls", Kind::urlList, 7},
    {"guestWarmUpUrl", Kind::url},
    {"delayTestUrl", Kind::url},
    {"defaultTestUrl", Kind::url},
    {"reachTestUrl", Kind::url},
    {"crossCheckTestUrl", Kind::url},
    {"probeTargetUrls", Kind::urlList, 0},
    {"connCheckUrls", Kind::urlList, 4},
    // Analytics delivery, installer downloads, engine data files and the chat.
    {"analyticsHostEu", Kind::hostPort},
    {"analyticsHostUs", Kind::hostPort},
    {"updateMirrorBase", Kind::urlOrEmpty},
    {"geodataBaseUrl", Kind::folderUrl},
    {"supportChatBase", Kind::httpsUrl},
};

const NetworkOverrides::Key *keyNamed(const std::string &name) {
    for (const auto &key : kKeys)
        if (name == key.name) return &key;
    return nullptr;
}

// Each label has 1 to 63 characters with a letter or digit at both ends: one, up to 61 in the
// middle, and one more. So "a-b.example" fits and "a-.example" does not. A closing dot is allowed
// and counts toward the 253.
bool isHostName(const QString &text) {
    static const QRegularExpression name(
        u"^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\.?$"_s);
    return text.size() <= 253 && name.match(text).hasMatch();
}

bool isIp(const QString &text) { return !QHostAddress(text).isNull(); }

bool isHost(const QString &text) { return isHostName(text) || isIp(text); }

bool isPort(qint64 n) { return n >= 1 && n <= 65535; }

bool isHostPort(const QString &text) {
    // The whole text is tried first, so that an IPv6 address is not cut at its last colon.
    if (isHost(text)) return true;
    const qsizetype colon = text.lastIndexOf(u':');
    // No colon gives -1 and a leading one, as in ":443", gives 0; both are refused here.
    // "example.com:8443" goes on as host example.com and port 8443.
    if (colon <= 0) return false;
    bool number = false;
    const int port = text.mid(colon + 1).toInt(&number);
    return number && isPort(port) && isHost(text.left(colon));
}

bool isUrl(const QString &text, bool httpsOnly) {
    const QUrl url(text, QUrl::StrictMode);
    // Text without a scheme, such as "example.com/a", parses as a relative path and has no host,
    // so it is refused here, as is an address that carries a user name.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"https"_s || (!httpsOnly && scheme == u"http"_s);
}

// parseSubnet also takes an address without a prefix length, hence the test for a slash; its
// second value is -1 when the text does not parse.
bool isSubnet(const QString &text) { return text.contains(u'/') && QHostAddress::parseSubnet(text).second >= 0; }

bool isAsciiLabel(const QString &text, int length) {
    if (text.size() != length) return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// Gives the words that follow "must be" in parse()'s refusals, so each has to agree with what
// textFits, itemFits or isPort accepts.
QString describe(const NetworkOverrides::Key &key) {
    switch (key.kind) {
    case Kind::secretHex:
        return u"64 lower-case hexadecimal digits"_s;
    case Kind::asciiLabel:
        return QString::number(key.count) + u" printable ASCII characters"_s;
    case Kind::filePath:
        return u"a file path"_s;
    case Kind::host:
        return u"a host name or IP address"_s;
    case Kind::hostPort:
        return u"a host name or IP address, with an optional \":port\""_s;
    case Kind::ip:
        return u"an IP address"_s;
    case Kind::ipv4:
        return u"an IPv4 address"_s;
    case Kind::port:
        return u"a port number from 1 to 65535"_s;
    case Kind::url:
        return u"an http or https address"_s;
    case Kind::httpsUrl:
        return u"an https address"_s;
    case Kind::urlOrEmpty:
        return u"an http or https address, or \"\""_s;
    case Kind::folderUrl:
        return u"an http or https address ending with \"/\""_s;
    case Kind::urlList:
        if (key.count > 0) return u"a list of "_s + QString::number(key.count) + u" http or https addresses"_s;
        if (key.count == 0) return u"a list of one or more http or https addresses"_s;
        return u"a list of http or https addresses"_s;
    case Kind::ipList:
        return u"a list of IP addresses"_s;
    case Kind::subnetList:
        return u"a list of address/prefix ranges"_s;
    }
    return {};
}

std::optional<QString> textOf(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

// Checks the kinds held as one text. Ports and lists do not come here, as parse() handles them
// itself, and the default refuses a kind that has no rule.
bool textFits(const NetworkOverrides::Key &key, const QString &text) {
    static const QRegularExpression hex64(u"^[0-9a-f]{64}$"_s);
    switch (key.kind) {
    case Kind::secretHex:
        return hex64.match(text).hasMatch();
    case Kind::asciiLabel:
        return isAsciiLabel(text, key.count);
    case Kind::filePath:
        return !text.trimmed().isEmpty();
    case Kind::host:
        return isHost(text);
    case Kind::hostPort:
        return isHostPort(text);
    case Kind::ip:
        return isIp(text);
    case Kind::ipv4:
        return QHostAddress(text).protocol() == QAbstractSocket::IPv4Protocol;
    case Kind::url:
        return isUrl(text, false);
    case Kind::httpsUrl:
        return isUrl(text, true);
    case Kind::urlOrEmpty:
        return text.isEmpty() || isUrl(text, false);
    case Kind::folderUrl:
        return isUrl(text, false) && QUrl(text).path().endsWith(u'/');
    default:
        return false;
    }
}

bool itemFits(Kind kind, const QString &text) {
    switch (kind) {
    case Kind::urlList:
        return isUrl(text, false);
    case Kind::ipList:
        return isIp(text);
    case Kind::subnetList:
        return isSubnet(text);
    default:
        return false;
    }
}

// The first key the top-level object names twice: a parsed object keeps only
// one of them, and which one wins must not be a guess.
class DuplicateKeys final : public nlohmann::json_sax<Json> {
public:
    std::optional<std::string> duplicate;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return ++_depth, true; }
    bool key(string_t &name) override {
        // In {"a":{"x":1,"x":2},"a":3} the two x keys are at depth 2 and pass, while the second a
        // is reported. The scan goes on after a find, but a later repeat does not replace the
        // first.
        if (_depth == 1 && !_seen.insert(name).second && !duplicate) duplicate = name;
        return true;
    }
    bool end_object() override { return --_depth, true; }
    bool start_array(std::size_t) override { return ++_depth, true; }
    bool end_array() override { return --_depth, true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    int _depth = 0;
    std::set<std::string> _seen;
};

std::optional<QString> duplicateKey(const QByteArray &json) {
    DuplicateKeys keys;
    try {
        Json::sax_parse(std::string_view(json.constData(), size_t(json.size())), &keys);
    } catch (const std::exception &) {
        return std::nullopt;  // the parse before it said what is wrong
    }
    if (!keys.duplicate) return std::nullopt;
    return QString::fromStdString(*keys.duplicate);
}

// Opened without waiting (a pipe or a device would hold the start until
// someone writes), and read only when it is a regular file that no one but
// its owner (this user, or root) can change.
Result<QByteArray> readOverrideFile(const QString &path, qint64 maxBytes) {
    QFile file;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Result<QByteArray>::error(u"cannot be read ("_s + QString::fromLocal8Bit(strerror(errno)) + u')');
    struct stat st {};
    // The open descriptor is checked, not the path, so the answers hold for the very file that is
    // read, even if the path comes to name another one meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Result<QByteArray>::error(u"not a regular file"_s);
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0)) {
        ::close(fd);
        return Result<QByteArray>::error(u"others can change it"_s);
    }
    // With AutoCloseHandle the QFile closes the descriptor once open succeeds; until then each
    // return has to close it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Result<QByteArray>::error(u"cannot be read ("_s + file.errorString() + u')');
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QByteArray>::error(u"cannot be read ("_s + file.errorString() + u')');
#endif
    // One byte past the limit is asked for, to tell a full file from a longer one: with a limit of
    // 1048576, a file of that size passes and one of 1048577 is refused. The message names 1 MiB,
    // so it must change along with the caller's limit.
    QByteArray text = file.read(maxBytes + 1);
    if (text.size() > maxBytes) return Result<QByteArray>::error(u"larger than 1 MiB"_s);
    return Result<QByteArray>::success(std::move(text));
}

}  // namespace

std::span<const NetworkOverrides::Key> NetworkOverrides::keys() { return kKeys; }

Result<NetworkOverrides> NetworkOverrides::parse(const QByteArray &json) {
    const pelko::json::ParseOutcome parsed = pelko::json::parse(json);
    if (!parsed.value) return Result<NetworkOverrides>::error(u"not JSON: "_s + parsed.error);
    if (!parsed.value->is_object()) return Result<NetworkOverrides>::error(u"not a JSON object"_s);
    // Scans the raw bytes, because the parsed value no longer shows a repeated name. It comes
    // after the parse, so malformed text has already been reported as such.
    if (const std::optional<QString> twice = duplicateKey(json))
        return Result<NetworkOverrides>::error(u'"' + *twice + u"\" is named twice"_s);
    NetworkOverrides out;
    for (const auto &[name, value] : parsed.value->items()) {
        const QString quoted = u'"' + QString::fromStdString(name) + u'"';
        const Key *key = keyNamed(name);
        if (key == nullptr) return Result<NetworkOverrides>::error(quoted + u" is no override key"_s);
        const auto refuse = [&] {
            return Result<NetworkOverrides>::error(quoted + u" must be "_s + describe(*key) + u", not "_s +
                                                   pelko::json::dumpText(value));
        };
        switch (key->kind) {
        case Kind::port:
            // is_number_integer holds for unsigned numbers too, and one above qint64's range turns
            // negative in the conversion: 18446744073709551615 becomes -1 and fails isPort. A real
            // such as 443.0 is refused.
            if (!value.is_number_integer() || !isPort(value.get<qint64>())) return refuse();
            out._values[QString::fromStdString(name)] = int(value.get<qint64>());
            break;
        case Kind::urlList:
        case Kind::ipList:
        case Kind::subnetList: {
            if (!value.is_array()) return refuse();
            if (key->count > 0 && value.size() != size_t(key->count)) return refuse();
            if (key->count == 0 && value.empty()) return refuse();
            QStringList items;
            for (const Json &item : value) {
                const std::optional<QString> text = textOf(item);
                if (!text || !itemFits(key->kind, *text)) return refuse();
                items.append(*text);
            }
            out._values[QString::fromStdString(name)] = items;
            break;
        }
        default: {
            const std::optional<QString> text = textOf(value);
            if (!text || !textFits(*key, *text)) return refuse();
            out._values[QString::fromStdString(name)] = *text;
        }
        }
    }
    return Result<NetworkOverrides>::success(std::move(out));
}

Result<NetworkOverrides> NetworkOverrides::load() {
    // A build without overrides returns before the variable is looked at. Like an unset variable,
    // that is a success with an empty set, not an error.
    if (!BuildInfo::networkOverridesAllowed()) return Result<NetworkOverrides>::success({});
    const QString path = qEnvironmentVariable("PELKO_NETWORK_OVERRIDES");
    if (path.isEmpty()) return Result<NetworkOverrides>::success({});
    const auto failed = [&path](const QString &why) {
        return Result<NetworkOverrides>::error(u"network override file "_s + path + u": "_s + why);
    };
    constexpr qint64 kMaxBytes = 1 << 20;
    const Result<QByteArray> text = readOverrideFile(path, kMaxBytes);
    if (!text) return failed(text.error());
    Result<NetworkOverrides> parsed = parse(*text);
    if (!parsed) return failed(parsed.error());
    return parsed;
}

const Result<NetworkOverrides> &NetworkOverrides::current() {
    // Initialised once, on the first call, even when several threads call together. An error is
    // kept as well, and later changes to the file or the variable are not seen by this process.
    static const Result<NetworkOverrides> loaded = load();
    return loaded;
}

std::optional<QString> NetworkOverrides::text(const char *key) const {
    const auto it = _values.find(QString::fromLatin1(key));
    // A key held as another type reads as absent: text("builtinPort") gives none even when the
    // port is set, as parse() stores it as an int.
    if (it == _values.end() || !std::holds_alternative<QString>(it->second)) return std::nullopt;
    return std::get<QString>(it->second);
}

std::optional<QStringList> NetworkOverrides::list(const char *key) const {
    const auto it = _values.find(QString::fromLatin1(key));
    if (it == _values.end() || !std::holds_alternative<QStringList>(it->second)) return std::nullopt;
    return std::get<QStringList>(it->second);
}

// A number found here is within 1 to 65535, since parse() stores no other.
std::optional<int> NetworkOverrides::port(const char *key) const {
    const auto it = _values.find(QString::fromLatin1(key));
    if (it == _values.end() || !std::holds_alternative<int>(it->second)) return std::nullopt;
    return std::get<int>(it->second);
}
