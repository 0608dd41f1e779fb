#pragma once

// The home view's navigation and the lists of navigation entries derived
// from it. The entry lists compare by content.

#include "common/record.h"
#include "enum/enums.h"
#include "models/common/navigation_item.h"

#include <QList>
#include <QString>

#include <optional>

struct NavigationState {
    PageLabel pageLabel = PageLabel::dashboard;
    QList<NavigationItem> navigationItems;
    ViewMode viewMode = ViewMode::mobile;
    std::optional<QString> locale;
    qint64 currentIndex = 0;  // the last entry labelled pageLabel; 0 when none is

// clang-format off
#define NAVIGATION_STATE_FIELDS(F)                                                                         \
    F(pageLabel, "", Skip) F(navigationItems, "", Skip) F(viewMode, "", Skip) F(locale, "", Skip)          \
    F(currentIndex, "", Skip)
    // clang-format on
    PELKO_RECORD(NavigationState, NAVIGATION_STATE_FIELDS)
#undef NAVIGATION_STATE_FIELDS
};

struct NavigationItemsState {
    QList<NavigationItem> value;

#define NAVIGATION_ITEMS_STATE_FIELDS(F) F(value, "", Skip)
    PELKO_RECORD(NavigationItemsState, NAVIGATION_ITEMS_STATE_FIELDS)
#undef NAVIGATION_ITEMS_STATE_FIELDS
};

struct MoreToolsSelectorState {
    QList<NavigationItem> navigationItems;

#define MORE_TOOLS_SELECTOR_STATE_FIELDS(F) F(navigationItems, "", Skip)
    PELKO_RECORD(MoreToolsSelectorState, MORE_TOOLS_SELECTOR_STATE_FIELDS)
#undef MORE_TOOLS_SELECTOR_STATE_FIELDS
};

namespace NavigationStateExt {
// The position of the last entry whose label is `label`; 0 when none has it.
qint64 currentIndex(const QList<NavigationItem> &items, PageLabel label);
// The entries the window shows: desktop ones when the view is wider than 600
// logical pixels (or the width is not a number), mobile ones otherwise.
QList<NavigationItem> currentItems(const QList<NavigationItem> &all, double viewWidth);
// The entries the tools page lists: those for "more", in order; one that is
// also a desktop entry only while the layout is mobile.
MoreToolsSelectorState moreTools(const QList<NavigationItem> &all, ViewMode viewMode);
}  // namespace NavigationStateExt
