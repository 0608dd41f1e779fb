/*
 * Pins down the text format of crash markers and the naming of their files. Markers are rendered
 * with renderVeskMarker and parsed back, or parsed from handwritten text, to show which input is
 * refused and which is tolerated. The remaining tests cover the Base64 decoding, the exception
 * name derived from a type or code, and the file name checks. Nothing here touches the disk.
 */
#include "common/analytics/native_crash_marker.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The three lines a marker needs to be accepted; a test appends the optional field it is about.
const QString kValidHead = u"schema=1\nsession_id=1700000000000_4242\noccurred_at_ms=1700000000123\n"_s;

}  // namespace

// The plain fields have a fixed order that the prefix check pins down, and the environment is
// written as "production" without being set here. Error type, reason and stack are encoded, since
// a raw line break in them would end the line and start a bogus field.
TEST(CrashMarkerFormat, WrittenMarkerReadsBackFieldForField) {
    VeskMarkerFields f;
    f.sessionId = u"1700000000000_4242"_s;
    f.occurredAtMs = 1700000000999;
    f.appVersion = u"1.4.2+37"_s;
    f.crashKind = u"uncaught_async"_s;
    f.fatal = false;
    f.errorType = u"std::runtime_error"_s;
    f.reason = u"a=b\nsecond line — ü 漢字"_s;  // "=" and a line break survive the encoding
    f.stack = u"frame one\r\nframe two"_s;
    const QByteArray text = renderVeskMarker(f);
    EXPECT_TRUE(text.startsWith("schema=1\nsession_id=1700000000000_4242\noccurred_at_ms=1700000000999\n"
                                "app_version=1.4.2+37\ntelemetry_environment=production\nvesk_kind=uncaught_async\n"
                                "fatal=0\nerror_type_b64="));
    EXPECT_TRUE(text.endsWith('\n'));

    const auto m = NativeCrashMarker::tryParse(QString::fromUtf8(text));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->sessionId, f.sessionId);
    EXPECT_EQ(m->occurredAtMs, f.occurredAtMs);
    EXPECT_EQ(m->appVersion, f.appVersion);
    EXPECT_EQ(m->telemetryEnvironment, u"production"_s);
    EXPECT_EQ(m->kind, f.crashKind);
    EXPECT_FALSE(m->fatal);
    EXPECT_EQ(m->errorType, f.errorType);
    EXPECT_EQ(m->reason, f.reason);
    EXPECT_EQ(m->stack, f.stack);
    EXPECT_EQ(m->exceptionCode, QString());
    EXPECT_FALSE(m->hasLocalMinidump);
}

// The first three bytes, c3 bf c3, split into the 6-bit values 48, 59, 63 and 3. Value 63 is "_"
// in the URL-safe alphabet and "/" in the standard one, which gives "w7_D". Five bytes need one
// "=" to fill the last group of four. An empty field keeps its line, with nothing after the "=".
TEST(CrashMarkerFormat, ValuesAreUrlSafeBase64WithPadding) {
    VeskMarkerFields f;
    f.sessionId = u"1700000000000_1"_s;
    f.occurredAtMs = 1;
    f.errorType = u"\u00ff\u00fe?"_s;  // bytes c3 bf c3 be 3f: standard Base64 would need "/" or "+"
    f.reason = u"ab"_s;
    const QString text = QString::fromUtf8(renderVeskMarker(f));
    EXPECT_TRUE(text.contains(u"\nerror_type_b64=w7_Dvj8=\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\nreason_b64=YWI=\n"_s));
    EXPECT_TRUE(text.contains(u"\nstack_b64=\n"_s));
}

// Each text breaks one requirement: schema 1, a session id of time, underscore and pid within
// their digit limits, or a time above zero. The non-ASCII case matters because QChar::isDigit
// accepts those digits, so a check built on it would let them through.
TEST(CrashMarkerFormat, RefusesMarkersWithoutIdentity) {
    struct Case {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        {"no schema", u"session_id=1700000000000_1\noccurred_at_ms=5\n"_s},
        {"schema 2", u"schema=2\nsession_id=1700000000000_1\noccurred_at_ms=5\n"_s},
        {"9 digit session time", u"schema=1\nsession_id=170000000_1\noccurred_at_ms=5\n"_s},
        {"21 digit session time", u"schema=1\nsession_id=170000000000000000000_1\noccurred_at_ms=5\n"_s},
        {"11 digit pid", u"schema=1\nsession_id=1700000000000_12345678901\noccurred_at_ms=5\n"_s},
        {"no underscore", u"schema=1\nsession_id=17000000000001\noccurred_at_ms=5\n"_s},
        {"non-ASCII digits", u"schema=1\nsession_id=\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669\u0660_1\n"
                             u"occurred_at_ms=5\n"_s},
        {"no session", u"schema=1\noccurred_at_ms=5\n"_s},
        {"time 0", u"schema=1\nsession_id=1700000000000_1\noccurred_at_ms=0\n"_s},
        {"negative time", u"schema=1\nsession_id=1700000000000_1\noccurred_at_ms=-5\n"_s},
        {"time not a number", u"schema=1\nsession_id=1700000000000_1\noccurred_at_ms=soon\n"_s},
        {"no time", u"schema=1\nsession_id=1700000000000_1\n"_s},
        {"empty", QString()},
    };
    for (const Case &c : cases) EXPECT_FALSE(NativeCrashMarker::tryParse(c.text).has_value()) << c.name;
}

// Covers CRLF line ends, a repeated key, a line with an empty key and one without "=", none of
// which may spoil the other fields. A missing environment reads as "legacy_unknown", and an empty
// "fatal=" still means fatal.
TEST(CrashMarkerFormat, LinesAreReadTolerantly) {
    const auto m = NativeCrashMarker::tryParse(
        u"schema=1\r\nsession_id=1700000000000_4242\r\noccurred_at_ms=1\r\noccurred_at_ms=1700000000123\r\n"
        u"=orphan value\r\nno equals sign\r\nexception_code=0xC0000005\r\nmodule=a.dll\r\nmodule_offset=0x1f\r\n"
        u"has_minidump=1\r\nfatal=\r\n"_s);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->occurredAtMs, 1700000000123);  // a later line wins
    EXPECT_EQ(m->exceptionCode, u"0xC0000005"_s);
    EXPECT_EQ(m->module, u"a.dll"_s);
    EXPECT_EQ(m->moduleOffset, u"0x1f"_s);
    EXPECT_TRUE(m->hasLocalMinidump);
    EXPECT_TRUE(m->fatal);  // only "0" makes a marker non-fatal
    EXPECT_EQ(m->telemetryEnvironment, u"legacy_unknown"_s);
    EXPECT_EQ(m->kind, QString());

    // The environment is trimmed and lowercased: " Staging " becomes "staging".
    const auto staging = NativeCrashMarker::tryParse(kValidHead + u"telemetry_environment= Staging \nfatal=0\n"_s);
    ASSERT_TRUE(staging.has_value());
    EXPECT_EQ(staging->telemetryEnvironment, u"staging"_s);
    EXPECT_FALSE(staging->fatal);
}

// Failure is not reported separately: undecodable input gives an empty string, just as empty input
// does. A single character carries only 6 bits, too few for a byte, hence the refusal of "a".
TEST(CrashMarkerFormat, DecodesLenientBase64AndRefusesTheRest) {
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {u"aGVsbG8="_s, u"hello"_s},          // padded
        {u"aGVsbG8"_s, u"hello"_s},           // padding missing
        {u"w7_Dvj8="_s, u"\u00ff\u00fe?"_s},  // URL-safe alphabet
        {u"w7/Dvj8="_s, u"\u00ff\u00fe?"_s},  // standard alphabet
        {QString(), QString()},
        {u"a"_s, QString()},         // no Base64 text has this length
        {u"aGV*bG8="_s, QString()},  // not in either alphabet
        {u"/w=="_s, QString()},      // the byte ff is not UTF-8
    };
    for (const Case &c : cases) EXPECT_EQ(NativeCrashMarker::_decode(c.in), c.out) << c.in.toStdString();
}

// An error type wins over the code. Otherwise the code is looked up without regard to case, an
// unknown code stands for itself, and with neither the name is "native_exception".
TEST(CrashMarkerFormat, ExceptionNameFromTypeOrCode) {
    struct Case {
        QString errorType;
        QString code;
        QString name;
    };
    const Case cases[] = {
        {QString(), u"0xC0000005"_s, u"access_violation"_s},
        {QString(), u"0xc00000fd"_s, u"stack_overflow"_s},
        {QString(), u"0xc000001d"_s, u"illegal_instruction"_s},
        {QString(), u"0xc0000094"_s, u"integer_divide_by_zero"_s},
        {QString(), u"0xc0000374"_s, u"heap_corruption"_s},
        {QString(), u"0xc0000409"_s, u"stack_buffer_overrun"_s},
        {QString(), u"0xc0000017"_s, u"out_of_memory"_s},
        {QString(), u"0xE06D7363"_s, u"unhandled_cpp_exception"_s},
        {QString(), u"0x80000003"_s, u"0x80000003"_s},
        {QString(), QString(), u"native_exception"_s},
        {u"std::bad_alloc"_s, u"0xc0000005"_s, u"std::bad_alloc"_s},
    };
    for (const Case &c : cases) {
        NativeCrashMarker m;
        m.errorType = c.errorType;
        m.exceptionCode = c.code;
        EXPECT_EQ(m.exceptionName(), c.name) << c.code.toStdString();
    }
}

// Extensions match in either case, while the prefix and the extension both have to fit. The
// leading dot and the ".tmp" ending keep a half-written file from being taken for a marker.
TEST(CrashMarkerFormat, FileNames) {
    using namespace CrashMarkerNames;
    EXPECT_TRUE(isSessionMarker(u"windows_native_session_v1_1700000000000_1.txt"_s));
    EXPECT_TRUE(isCrashMarker(u"windows_native_crash_v1_1700000000000_1.txt"_s));
    EXPECT_TRUE(isCrashMarker(u"windows_vesk_crash_v1_1700000000000_1.TXT"_s));
    EXPECT_FALSE(isCrashMarker(u"windows_native_crash_v1_1700000000000_1.dmp"_s));
    EXPECT_FALSE(isCrashMarker(u".windows_native_crash_v1_1700000000000_1.txt.tmp"_s));  // a write in progress
    EXPECT_FALSE(isCrashMarker(u"windows_other_crash_v1_1700000000000_1.txt"_s));
    EXPECT_TRUE(isMinidump(u"windows_native_crash_v1_1700000000000_1.DMP"_s));
    EXPECT_EQ(veskCrashFileName(1700000000123, 77), u"windows_vesk_crash_v1_1700000000123_77.txt"_s);

    struct Case {
        QString name;
        std::optional<qint64> ms;
    };
    // The time is read from markers and minidumps alike, but not from other extensions. The pid
    // 4294967295 is the largest 32-bit value and has ten digits, so it must still fit; a time of
    // nine digits is refused as it is inside a marker.
    const Case cases[] = {
        {u"windows_native_session_v1_1700000000000_1.txt"_s, 1700000000000},
        {u"windows_native_crash_v1_1700000000001_4294967295.dmp"_s, 1700000000001},
        {u"windows_native_session_v1_170000000_1.txt"_s, std::nullopt},
        {u"windows_native_session_v1_1700000000000_1.log"_s, std::nullopt},
        {u"windows_native_session_v1_99999999999999999999_1.txt"_s, std::nullopt},  // beyond 64 bits
    };
    for (const Case &c : cases) EXPECT_EQ(timestampOf(c.name), c.ms) << c.name.toStdString();
}
