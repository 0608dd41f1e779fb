/*
 * Builds the start-up state and gives QSizeF the text and hash functions that records use.
 */
#include "models/state/app_state.h"

namespace pelko::record {
QString text(const QSizeF &v) {
    return QStringLiteral("Size(") + text(v.width()) + QStringLiteral(", ") + text(v.height()) + u')';
}
size_t hashOf(const QSizeF &v, size_t seed) { return combine(combine(seed, qHash(v.width())), qHash(v.height())); }
}  // namespace pelko::record

AppState AppState::initial(Brightness brightness, qint64 osMajorVersion) {
    AppState s;
    s.brightness = brightness;
    s.version = osMajorVersion;
    // A Ring is a null pointer until makeRing fills it; each call builds new rings, so two states
    // share none.
    s.requests = makeRing<TrackerInfo>(1000);
    s.logs = makeRing<Log>(1000);
    s.traffics = makeRing<Traffic>(30);
    s.totalTraffic = Traffic{};
    return s;
}
