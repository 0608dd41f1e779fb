#pragma once

// The details sheet of one connection: every known field as a label and a
// value, in the sheet's order, each only when it has something to say; the
// proxy chains come last, as chips of their own.

#include "models/tracker_info.h"

#include <QList>
#include <QString>
#include <QVariantList>

class AppLocalizations;

struct TrackerDetail {
    QString key;  // the label's message key
    QString label;
    QString value;

    bool operator==(const TrackerDetail &) const = default;
};

namespace TrackerDetails {
// Every row but the chains, which follow as the last item.
QList<TrackerDetail> items(const TrackerInfo &info, const AppLocalizations &texts);
// The same for QML: maps of key, label and value, then the chains' item
// ({key: "proxyChains", label, chains}).
QVariantList forSheet(const TrackerInfo &info, const AppLocalizations &texts);
}  // namespace TrackerDetails
