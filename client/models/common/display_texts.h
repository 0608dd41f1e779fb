#pragma once

// The short texts screens show for engine data: amounts, speeds, connection
// lines and file sizes with their age.

#include "common/num_ext.h"
#include "common/record.h"
#include "models/tracker_info.h"
#include "models/traffic.h"

#include <QDateTime>

class AgeTexts;

// Size and age of a local file.
struct FileInfo {
    qint64 size = 0;
    QDateTime lastModified;

#define FILE_INFO_FIELDS(F) F(size, "", Skip) F(lastModified, "", Skip)
    PELKO_RECORD(FileInfo, FILE_INFO_FIELDS)
#undef FILE_INFO_FIELDS
};

namespace TrafficShowExt {
QString show(const TrafficShow &t);  // "1.5KB"
}

namespace TrafficExt {
double speed(const Traffic &t);       // up + down
QString speedText(const Traffic &t);  // "↑ 2KB/s   ↓ 0B/s"
}  // namespace TrafficExt

namespace TrackerInfoExt {
QString progressText(const TrackerInfo &info);  // "app(1000)"
QString desc(const TrackerInfo &info);          // "tcp://host/10.0.0.1:443"
}  // namespace TrackerInfoExt
