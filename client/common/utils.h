#pragma once

// Small text helpers shared by the whole client.

#include <QCoroTask>
#include <QKeyCombination>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>

namespace Utils {

// Current Unix time in microseconds as decimal digits, then 8 random
// lower-case letters: ids of engine requests, temporary files, screen keys.
QString id();
// A random version-4 UUID, lower-case, grouped 8-4-4-4-12.
QString uuidV4();
// 20 to 200 characters, each either ASCII alphanumeric or a CJK ideograph.
QString generateRandomString();

// "hh:mm:ss" of a duration in milliseconds; none gives "00:00:00" and 100
// hours or more "99:59:59".
QString getTimeText(std::optional<qint64> ms);
// The last two characters of "0" followed by the number.
QString getDateStringLast2(qint64 n);
// "Work" -> "Work(1)", "Work(1)" -> "Work(2)".
QString getOverwriteLabel(const QString &label);
// The file name of a content-disposition header: filename* (RFC 5987,
// percent-decoded UTF-8) first, then filename.
std::optional<QString> getFileNameForDisposition(const std::optional<QString> &header);

struct LocaleParts {
    QString languageCode;
    std::optional<QString> scriptCode;
    std::optional<QString> countryCode;
    bool operator==(const LocaleParts &) const = default;
};
// "zh", "zh_CN", "zh_Hant_TW"; any other shape gives none.
std::optional<LocaleParts> getLocaleForString(const std::optional<QString> &text);

// The first address of the preferred interface (Wi-Fi first, then those with
// IPv4), IPv4 first; "" when there is none. Loopback and link-local excluded.
QString getLocalIpAddress();

// Ctrl+W, the in-window close shortcut.
QKeyCombination controlSingleActivator();

// Runs an asynchronous function and yields its result unchanged. The task is
// held in a local before it is awaited: GCC 12 destroys a temporary awaited
// in place twice.
template <class T>
QCoro::Task<T> handleWatch(std::function<QCoro::Task<T>()> fn) {
    auto task = fn();
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
    } else {
        co_return co_await std::move(task);
    }
}

// "PelkoClient_<yyyy-MM-dd>.log" and "PelkoClient_backup_<yyyy-MM-dd>.zip",
// from today's local date.
QString logFile();
QString getBackupFileName();

}  // namespace Utils

namespace NetworkInterfaceExt {
bool isWifi(const QString &interfaceName);
}  // namespace NetworkInterfaceExt
