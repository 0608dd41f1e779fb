/*
 * Reads and writes the text form of crash markers and recognises marker files by name. tryParse()
 * splits the text into keys, rejects it when the schema, session id or time is unusable, and lets
 * the remaining fields be empty or take a default. renderVeskMarker() writes text that tryParse()
 * reads back, with free text passed through _encode() and _decode() so that it stays on one line.
 * The file-name helpers let callers sort and date files without opening them.
 */
#include "common/analytics/native_crash_marker.h"

#include "common/analytics/analytics_ids.h"
#include "common/analytics/telemetry_environment.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// A repeated key keeps its last value. Only the first "=" splits a line, so "a=b=c" gives key "a"
// and value "b=c", and padded Base64 values survive.
QHash<QString, QString> keyValues(const QString &text) {
    QHash<QString, QString> map;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 1) continue;  // no "=", or an empty key
        map.insert(line.left(eq), line.mid(eq + 1));
    }
    return map;
}

const QRegularExpression &sessionIdPattern() {
    static const QRegularExpression re(u"^[0-9]{10,20}_[0-9]{1,10}$"_s);
    return re;
}

}  // namespace

std::optional<NativeCrashMarker> NativeCrashMarker::tryParse(const QString &text) {
    const auto map = keyValues(text);
    if (map.value(u"schema"_s) != u"1"_s) return std::nullopt;
    const QString sessionId = map.value(u"session_id"_s);
    if (!sessionIdPattern().match(sessionId).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 occurredAt = map.value(u"occurred_at_ms"_s).toLongLong(&ok);
    // A missing key reads as an empty string, which fails the conversion and lands here too.
    if (!ok || occurredAt <= 0) return std::nullopt;

    NativeCrashMarker m;
    m.sessionId = sessionId;
    m.occurredAtMs = occurredAt;
    m.appVersion = map.value(u"app_version"_s);
    // Only an absent key means "legacy_unknown"; a key that is present, even with an empty value,
    // goes through the normaliser.
    const auto env = map.constFind(u"telemetry_environment"_s);
    m.telemetryEnvironment = env == map.cend() ? u"legacy_unknown"_s : normalizeTelemetryEnvironment(*env);
    m.exceptionCode = map.value(u"exception_code"_s);
    m.module = AnalyticsIds::sanitizeCrashText(map.value(u"module"_s), 128);
    m.moduleOffset = map.value(u"module_offset"_s);
    m.hasLocalMinidump = map.value(u"has_minidump"_s) == u"1"_s;
    m.kind = map.value(u"vesk_kind"_s);
    m.errorType = _decode(map.value(u"error_type_b64"_s));
    m.reason = _decode(map.value(u"reason_b64"_s));
    m.stack = _decode(map.value(u"stack_b64"_s));
    m.fatal = map.value(u"fatal"_s) != u"0"_s;
    return m;
}

QString NativeCrashMarker::_decode(const QString &value) {
    QString normal = value.trimmed();
    // Both alphabets are brought to the URL-safe one and the padding is rebuilt from the length,
    // so "YQ", "YQ=" and "YQ==" all decode to "a".
    normal.replace(u'+', u'-').replace(u'/', u'_');
    while (normal.endsWith(u'=')) normal.chop(1);
    // Four characters carry three bytes, and a remainder of two or three carries one or two more;
    // a single leftover character holds six bits, less than a byte.
    if (normal.size() % 4 == 1) return {};  // no Base64 text has this length
    while (normal.size() % 4 != 0) normal.append(u'=');
    const auto decoded = QByteArray::fromBase64Encoding(normal.toLatin1(), QByteArray::Base64UrlEncoding |
                                                                               QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return {};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(decoded.decoded);
    // Bytes that are not valid UTF-8 void the whole value, so no text with replacement characters
    // gets through.
    if (utf8.hasError()) return {};
    return text;
}

QString NativeCrashMarker::_encode(const QString &text) {
    return QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

QString NativeCrashMarker::exceptionName() const {
    if (!errorType.isEmpty()) return errorType;
    static const QHash<QString, QString> names{
        {u"0xc0000005"_s, u"access_violation"_s},    {u"0xc00000fd"_s, u"stack_overflow"_s},
        {u"0xc000001d"_s, u"illegal_instruction"_s}, {u"0xc0000094"_s, u"integer_divide_by_zero"_s},
        {u"0xc0000374"_s, u"heap_corruption"_s},     {u"0xc0000409"_s, u"stack_buffer_overrun"_s},
        {u"0xc0000017"_s, u"out_of_memory"_s},       {u"0xe06d7363"_s, u"unhandled_cpp_exception"_s},
    };
    if (exceptionCode.isEmpty()) return u"native_exception"_s;
    // The lookup ignores case, but an unknown code is returned as the marker spelled it.
    return names.value(exceptionCode.toLower(), exceptionCode);
}

QByteArray renderVeskMarker(const VeskMarkerFields &f) {
    QByteArray out;
    const auto line = [&out](const char *key, const QString &value) {
        out += key;
        out += '=';
        out += value.toUtf8();
        out += '\n';
    };
    line("schema", u"1"_s);
    line("session_id", f.sessionId);
    line("occurred_at_ms", QString::number(f.occurredAtMs));
    // Values come from outside (version texts); a line break would start a key.
    line("app_version", QString(f.appVersion).replace(u'\n', u' ').replace(u'\r', u' '));
    line("telemetry_environment", u"production"_s);
    line("vesk_kind", QString(f.crashKind).replace(u'\n', u' ').replace(u'\r', u' '));
    line("fatal", f.fatal ? u"1"_s : u"0"_s);
    // Error type, reason and stack need no line-break replacement as above: Base64 output holds
    // none, so a stack of many lines stays one value.
    line("error_type_b64", NativeCrashMarker::_encode(f.errorType));
    line("reason_b64", NativeCrashMarker::_encode(f.reason));
    line("stack_b64", NativeCrashMarker::_encode(f.stack));
    return out;
}

namespace CrashMarkerNames {

bool isSessionMarker(const QString &fileName) { return fileName.startsWith(QLatin1String(sessionPrefix)); }

bool isCrashMarker(const QString &fileName) {
    return fileName.endsWith(u".txt"_s, Qt::CaseInsensitive) &&
           (fileName.startsWith(QLatin1String(nativeCrashPrefix)) ||
            fileName.startsWith(QLatin1String(veskCrashPrefix)));
}

bool isMinidump(const QString &fileName) { return fileName.endsWith(u".dmp"_s, Qt::CaseInsensitive); }

std::optional<qint64> timestampOf(const QString &fileName) {
    // "windows_vesk_crash_v1_1700000000000_42.txt" gives 1700000000000. The extension is matched
    // in lower case here, while isCrashMarker() and isMinidump() accept either case.
    static const QRegularExpression re(u"_([0-9]{10,20})_[0-9]{1,10}\\.(?:txt|dmp)$"_s);
    const auto m = re.match(fileName);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 ms = m.captured(1).toLongLong(&ok);
    if (!ok) return std::nullopt;  // 20 digits can overflow
    return ms;
}

// The name satisfies isCrashMarker(), which is how a reporting pass finds the file; timestampOf()
// gets timeMs back when it has 10 to 20 digits.
QString veskCrashFileName(qint64 timeMs, qint64 pid) {
    return QLatin1String(veskCrashPrefix) + QString::number(timeMs) + u'_' + QString::number(pid) + u".txt"_s;
}

}  // namespace CrashMarkerNames
