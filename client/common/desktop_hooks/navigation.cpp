/*
 * The page list is built afresh on each call, with a small helper filling one item per page.
 * `openLogs` changes only the modes of the logs page: its item stays in the list either way, so
 * the positions of the pages do not depend on the setting.
 */
#include "common/desktop_hooks/navigation.h"

using namespace Qt::StringLiterals;

namespace Navigation {

QList<NavigationItem> getItems(bool openLogs) {
    using M = NavigationItemMode;
    const auto page = [](const QString &icon, PageLabel label, QList<M> modes, bool keep) {
        NavigationItem item;
        item.icon = icon;
        item.label = label;
        // The view is built from the page's component; its identity is the label.
        QString name = pelko::enumName(label);
        // A label named "dashboard" becomes "Dashboard" and then "DashboardView", so renaming a
        // label also changes which component is looked for. The name must not be empty, as its
        // first character is accessed directly.
        name[0] = name[0].toUpper();
        item.builder = name + u"View"_s;
        item.keep = keep;
        item.modes = std::move(modes);
        return item;
    };
    // An empty mode list keeps a page in the result without offering it in a bar. The dashboard
    // alone has `keep` false.
    return {
        page(u"dashboard"_s, PageLabel::dashboard, {M::mobile, M::desktop}, false),
        page(u"account_circle"_s, PageLabel::account, {M::mobile, M::desktop}, true),
        page(u"store"_s, PageLabel::store, {M::mobile, M::desktop}, true),
        page(u"cable"_s, PageLabel::connections, {M::desktop, M::more}, true),
        page(u"ios_share"_s, PageLabel::share, {M::desktop, M::more}, true),
        page(u"settings"_s, PageLabel::settings, {M::desktop, M::more}, true),
        page(u"article"_s, PageLabel::proxies, {}, true),
        page(u"folder"_s, PageLabel::profiles, {}, true),
        page(u"view_timeline"_s, PageLabel::requests, {}, true),
        page(u"terminal"_s, PageLabel::logs, openLogs ? QList<M>{M::desktop, M::more} : QList<M>{}, true),
        page(u"category"_s, PageLabel::tools, {M::mobile}, true),
        page(u"storage"_s, PageLabel::resources, {}, true),
    };
}

}  // namespace Navigation
