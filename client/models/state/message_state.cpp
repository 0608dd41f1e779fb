#include "models/state/message_state.h"

#include "common/utils.h"

using namespace Qt::StringLiterals;

namespace {
// "0:00:03.000000": hours, minutes, seconds and microseconds.
QString durationText(std::chrono::milliseconds d) {
    const qint64 ms = d.count();
    const qint64 abs = ms < 0 ? -ms : ms;
    return (ms < 0 ? u"-"_s : QString()) + QString::number(abs / 3'600'000) + u':' +
           u"%1"_s.arg(abs / 60'000 % 60, 2, 10, QChar(u'0')) + u':' +
           u"%1"_s.arg(abs / 1000 % 60, 2, 10, QChar(u'0')) + u'.' + u"%1"_s.arg(abs % 1000 * 1000, 6, 10, QChar(u'0'));
}
}  // namespace

CommonMessage CommonMessage::create(QString text, std::optional<MessageAction> action) {
    return CommonMessage{Utils::uuidV4(), std::move(text), defaultDuration, std::move(action)};
}

QString CommonMessage::toString() const {
    pelko::record::TextBuilder b(recordName);
    b.add("id", id);
    b.add("text", text);
    b.add("duration", durationText(duration));
    b.add("actionState", pelko::record::text(actionState));
    return b.finish();
}

size_t CommonMessage::recordHash(size_t seed) const {
    using namespace pelko::record;
    seed = combine(seed, qHash(QLatin1StringView(recordName)));
    seed = combine(seed, qHash(id));
    seed = combine(seed, qHash(text));
    seed = combine(seed, qHash(qint64(duration.count())));
    return combine(seed, hashOf(actionState, 0));
}

AppBarSearchState AppBarSearchState::opened() const {
    AppBarSearchState s = *this;
    s.query = QString();
    return s;
}

AppBarSearchState AppBarSearchState::closed() const {
    AppBarSearchState s = *this;
    s.query = std::nullopt;
    return s;
}
