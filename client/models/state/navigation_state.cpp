/*
 * Picks navigation items by their modes, for a given width or for the more-tools list, and finds
 * the index of a page label.
 */
#include "models/state/navigation_state.h"

qint64 NavigationStateExt::currentIndex(const QList<NavigationItem> &items, PageLabel label) {
    // Searching backwards makes the last of several equal labels win; no match gives 0, even for
    // an empty list.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (items[i].label == label) return i;
    return 0;
}

QList<NavigationItem> NavigationStateExt::currentItems(const QList<NavigationItem> &all, double viewWidth) {
    // A width that is not a number counts as desktop.
    const NavigationItemMode mode = viewWidth <= 600 ? NavigationItemMode::mobile : NavigationItemMode::desktop;
    // A width of exactly 600 is still mobile. The items keep their order from the full list.
    QList<NavigationItem> out;
    for (const NavigationItem &item : all)
        if (item.modes.contains(mode)) out.append(item);
    return out;
}

MoreToolsSelectorState NavigationStateExt::moreTools(const QList<NavigationItem> &all, ViewMode viewMode) {
    MoreToolsSelectorState state;
    for (const NavigationItem &item : all) {
        if (!item.modes.contains(NavigationItemMode::more)) continue;
        // An item that also has the desktop mode is added only when the view mode is mobile.
        if (item.modes.contains(NavigationItemMode::desktop) && viewMode != ViewMode::mobile) continue;
        state.navigationItems.append(item);
    }
    return state;
}
