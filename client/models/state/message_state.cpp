/*
 * Writes durations as text, creates messages, and derives opened and closed search states as
 * copies.
 */
#include "models/state/message_state.h"

#include "common/utils.h"

using namespace Qt::StringLiterals;

namespace pelko::record {
// Hours, minutes, seconds and microseconds.
QString text(std::chrono::milliseconds d) {
    const qint64 ms = d.count();
    const qint64 abs = ms < 0 ? -ms : ms;
    // The sign is split off first so that the remainders stay positive: -61,005 ms gives
    // "-0:01:01.005000".
    return (ms < 0 ? u"-"_s : QString()) + QString::number(abs / 3'600'000) + u':' +
           u"%1"_s.arg(abs / 60'000 % 60, 2, 10, QChar(u'0')) + u':' +
           u"%1"_s.arg(abs / 1000 % 60, 2, 10, QChar(u'0')) + u'.' + u"%1"_s.arg(abs % 1000 * 1000, 6, 10, QChar(u'0'));
}
}  // namespace pelko::record

CommonMessage CommonMessage::create(QString text, std::optional<MessageAction> action) {
    return CommonMessage{Utils::uuidV4(), std::move(text), defaultDuration, std::move(action)};
}

AppBarSearchState AppBarSearchState::opened() const {
    AppBarSearchState s = *this;
    // Set but empty means open with nothing typed, whereas closed() resets the query to nullopt.
    // Neither calls onSearch.
    s.query = QString();
    return s;
}

AppBarSearchState AppBarSearchState::closed() const {
    AppBarSearchState s = *this;
    s.query = std::nullopt;
    return s;
}
