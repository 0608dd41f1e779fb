/*
 * Finds the operating system's major version as a number, with a fallback.
 */
#include "application/system_info.h"

#include <QOperatingSystemVersion>
#include <QSysInfo>

qint64 systemVersion() {
    const int major = QOperatingSystemVersion::current().majorVersion();
    if (major > 0) return major;
    // Keeps the text before the first dot: "10.0.22631" gives 10, and non-numeric text gives 0.
    return QSysInfo::kernelVersion().section(u'.', 0, 0).toLongLong();
}
