#pragma once

// The proxy-group views: a group list that compares by content, and what the
// proxies page shows in its list and tab layouts.

#include "common/record.h"
#include "enum/enums.h"
#include "models/group.h"
#include "models/state/string_set.h"

#include <QList>
#include <QString>

#include <optional>

struct GroupsState {
    QList<Group> value;

#define GROUPS_STATE_FIELDS(F) F(value, "", Skip)
    PELKO_RECORD(GroupsState, GROUPS_STATE_FIELDS)
#undef GROUPS_STATE_FIELDS
};

struct ProxiesListState {
    QList<Group> groups;
    StringSet currentUnfoldSet;
    ProxyCardType proxyCardType = ProxyCardType::expand;
    qint64 columns = 1;

// clang-format off
#define PROXIES_LIST_STATE_FIELDS(F) \
    F(groups, "", Skip) F(currentUnfoldSet, "", Skip) F(proxyCardType, "", Skip) F(columns, "", Skip)
    // clang-format on
    PELKO_RECORD(ProxiesListState, PROXIES_LIST_STATE_FIELDS)
#undef PROXIES_LIST_STATE_FIELDS
};

struct ProxiesTabState {
    QList<Group> groups;
    std::optional<QString> currentGroupName;
    ProxyCardType proxyCardType = ProxyCardType::expand;
    qint64 columns = 1;

// clang-format off
#define PROXIES_TAB_STATE_FIELDS(F) \
    F(groups, "", Skip) F(currentGroupName, "", Skip) F(proxyCardType, "", Skip) F(columns, "", Skip)
    // clang-format on
    PELKO_RECORD(ProxiesTabState, PROXIES_TAB_STATE_FIELDS)
#undef PROXIES_TAB_STATE_FIELDS
};

// The pinned group header of the scrolling proxies list.
struct ProxiesListHeaderSelectorState {
    double offset = 0.0;
    qint64 currentIndex = 0;

#define PROXIES_LIST_HEADER_SELECTOR_STATE_FIELDS(F) F(offset, "", Skip) F(currentIndex, "", Skip)
    PELKO_RECORD(ProxiesListHeaderSelectorState, PROXIES_LIST_HEADER_SELECTOR_STATE_FIELDS)
#undef PROXIES_LIST_HEADER_SELECTOR_STATE_FIELDS
};
