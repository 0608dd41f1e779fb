#pragma once

// The status manager's transient messages and the page title bar's search.

#include "common/record.h"
#include "models/common/closure.h"

#include <QString>

#include <chrono>
#include <optional>

// A button on a message: its label and what pressing it does.
struct MessageAction {
    QString label;
    Closure<void()> action;

#define MESSAGE_ACTION_FIELDS(F) F(label, "", Skip) F(action, "", Skip)
    PELKO_RECORD(MessageAction, MESSAGE_ACTION_FIELDS)
#undef MESSAGE_ACTION_FIELDS
};

namespace pelko::record {
QString text(std::chrono::milliseconds v);  // "0:00:03.000000"
inline size_t hashOf(std::chrono::milliseconds v, size_t seed) { return qHash(qint64(v.count()), seed); }
}  // namespace pelko::record

struct CommonMessage {
    static constexpr std::chrono::milliseconds defaultDuration{3000};

    QString id;  // a fresh version-4 UUID; two messages are never equal
    QString text;
    std::chrono::milliseconds duration = defaultDuration;
    std::optional<MessageAction> actionState;

    // A message with a new id and the standard duration.
    [[nodiscard]] static CommonMessage create(QString text, std::optional<MessageAction> action = std::nullopt);

#define COMMON_MESSAGE_FIELDS(F) F(id, "", Skip) F(text, "", Skip) F(duration, "", Skip) F(actionState, "", Skip)
    PELKO_RECORD(CommonMessage, COMMON_MESSAGE_FIELDS)
#undef COMMON_MESSAGE_FIELDS
};

struct AppBarSearchState {
    Closure<void(const QString &)> onSearch;  // every query change; "" when closed
    bool autoAddSearch = true;
    std::optional<QString> query;  // none while the search field is closed

#define APP_BAR_SEARCH_STATE_FIELDS(F) F(onSearch, "", Skip) F(autoAddSearch, "", Skip) F(query, "", Skip)
    PELKO_RECORD(AppBarSearchState, APP_BAR_SEARCH_STATE_FIELDS)
#undef APP_BAR_SEARCH_STATE_FIELDS

    [[nodiscard]] AppBarSearchState opened() const;
    [[nodiscard]] AppBarSearchState closed() const;
};

struct AppBarState {
    std::optional<AppBarSearchState> searchState;

#define APP_BAR_STATE_FIELDS(F) F(searchState, "", Skip)
    PELKO_RECORD(AppBarState, APP_BAR_STATE_FIELDS)
#undef APP_BAR_STATE_FIELDS
};
