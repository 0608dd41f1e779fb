#pragma once

// The home screen shown for the checks of what the eye and a screen reader
// get of each page: a language and a brightness, both banners of the
// dashboard up, every page of the rail, the bar and the lists reachable.

#include "dashboard/program_look.h"
#include "home_rig.h"
#include "list_rows.h"
#include "shown_checkin.h"
#include "state/global_state.h"

#include "support/accessible_tree.h"
#include "support/quick_motion.h"
#include "widgets/control_state_accessible.h"
#include "widgets/masked_text_accessible.h"

#include <QQuickItem>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace page_look {

struct Page {
    PageLabel label;
    const char *view;
};

// The card's backend and the look outlive the view that shows them; the
// tree is the program's, its own interfaces installed as main() does.
struct LookFirst {
    explicit LookFirst() {
        pelko::testing::a11y::activate();
        MaskedTextAccessible::install();
        ControlStateAccessible::install();
    }
    ShownCheckin checkin;
};

struct LookRig : LookFirst, HomeRig {
    // The home page in its direction scope with the dialog host, as the root
    // view shows it.
    LookRig(QSize size, const QString &language);
    ~LookRig() {
        view.setSource({});
        look.reset();
    }
    // The page of the rail or the bar, once shown and at rest; null when it
    // never came.
    QQuickItem *open(const Page &page) {
        f.c().app.currentPageLabelProvider.set(page.label);
        const QString name = QString::fromLatin1(page.view);
        const auto shown = [&] {
            const QQuickItem *item = find(name);
            return item && item->isVisible();
        };
        const bool atRest = wait([&] { return shown() && !pelko::testing::quick::inMotion(view); });
        return atRest ? find(name) : nullptr;
    }
    std::unique_ptr<ProgramLook> look;
};

// The rail's pages in the wide window, the narrow window's tools list.
inline const std::vector<Page> &widePages() {
    static const std::vector<Page> pages = {
        {PageLabel::dashboard, "dashboardView"}, {PageLabel::account, "accountView"},
        {PageLabel::store, "storeView"},         {PageLabel::connections, "connectionsView"},
        {PageLabel::share, "shareView"},         {PageLabel::settings, "settingsView"}};
    return pages;
}
inline const std::vector<Page> &narrowPages() {
    static const std::vector<Page> pages = {{PageLabel::tools, "toolsView"}};
    return pages;
}
inline QSize wide() { return {760, 760}; }
inline QSize narrow() { return {480, 760}; }

// Each page a row of `list` pushes, handed to `look` at rest and left again;
// `skip` names rows that open no page. False (with a failure) when the list
// or a page never came.
bool eachPushedPage(LookRig &rig, const Page &list, const std::function<void(QQuickItem &, const QString &)> &look,
                    const QStringList &skip = {});

// The controls below `part` that Tab stops at whose ring, once Tab puts the
// keyboard there, does not stand out at 3:1 against what is behind it, one
// line each.
[[nodiscard]] QStringList faintRings(HomeRig &rig, QQuickItem &part);

}  // namespace page_look
