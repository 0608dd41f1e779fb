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

struct CommonMessage {
    static constexpr std::chrono::milliseconds defaultDuration{3000};

    QString id;  // a fresh version-4 UUID; two messages are never equal
    QString text;
    std::chrono::milliseconds duration = defaultDuration;
    std::optional<MessageAction> actionState;

    // A message with a new id and the standard duration.
    [[nodiscard]] static CommonMessage create(QString text, std::optional<MessageAction> action = std::nullopt);

    bool operator==(const CommonMessage &) const = default;
    static constexpr const char *recordName = "CommonMessage";
    [[nodiscard]] QString toString() const;
    [[nodiscard]] size_t recordHash(size_t seed) const;
    friend size_t qHash(const CommonMessage &v, size_t seed = 0) { return v.recordHash(seed); }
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
