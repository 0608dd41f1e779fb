#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One crash-marker file, parsed. Markers are "key=value" lines; the native
// host writes session and native crash markers, the crash reporter writes
// markers for errors caught in the client's own code.
struct NativeCrashMarker {
    QString sessionId;        // "<ms>_<pid>" of the session that wrote it
    qint64 occurredAtMs = 0;  // above 0
    QString appVersion;
    QString telemetryEnvironment;  // normalised; "legacy_unknown" when absent
    QString exceptionCode;
    QString module;  // masked and cut to 128
    QString moduleOffset;
    bool hasLocalMinidump = false;
    QString kind;
    QString errorType;
    QString reason;
    QString stack;
    bool fatal = true;  // only "fatal=0" makes a marker non-fatal

    bool operator==(const NativeCrashMarker &) const = default;

    // None unless "schema" is "1", "session_id" is 10-20 digits, "_", 1-10
    // digits, and "occurred_at_ms" is an integer above 0.
    [[nodiscard]] static std::optional<NativeCrashMarker> tryParse(const QString &text);
    // A "_b64" value: URL-safe Base64 (standard alphabet and missing padding
    // accepted) of UTF-8 text; anything undecodable gives "".
    [[nodiscard]] static QString _decode(const QString &value);
    [[nodiscard]] static QString _encode(const QString &text);

    // The error type, else a name for the Windows exception code.
    [[nodiscard]] QString exceptionName() const;
};

// The fields of a marker for an error caught in the client's own code.
struct VeskMarkerFields {
    QString sessionId;
    qint64 occurredAtMs = 0;
    QString appVersion;
    QString crashKind;
    bool fatal = true;
    QString errorType;
    QString reason;
    QString stack;
};

// The marker text: keys in their fixed order, each line ended by "\n".
[[nodiscard]] QByteArray renderVeskMarker(const VeskMarkerFields &fields);

// Marker file names.
namespace CrashMarkerNames {
inline constexpr char sessionPrefix[] = "windows_native_session_v1_";
inline constexpr char nativeCrashPrefix[] = "windows_native_crash_v1_";
inline constexpr char veskCrashPrefix[] = "windows_vesk_crash_v1_";

[[nodiscard]] bool isSessionMarker(const QString &fileName);
[[nodiscard]] bool isCrashMarker(const QString &fileName);
[[nodiscard]] bool isMinidump(const QString &fileName);
// The <ms> of "…_<ms>_<pid>.txt" or ".dmp" (10-20 and 1-10 digits); none otherwise.
[[nodiscard]] std::optional<qint64> timestampOf(const QString &fileName);
[[nodiscard]] QString veskCrashFileName(qint64 timeMs, qint64 pid);
}  // namespace CrashMarkerNames
