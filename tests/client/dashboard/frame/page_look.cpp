/*
 * Brings the home screen up for the page checks and walks through it. The rig loads the scene with
 * its language and both dashboard hints already set. The list walk then opens a page, taps its
 * rows one after another and hands each pushed page to the caller's check, while the ring check
 * moves through a single page.
 */
#include "page_look.h"

#include "support/qt_tree_path.h"
#include "support/quick_ring.h"

#include <gtest/gtest.h>

namespace page_look {

// LookFirst is the first base, so checkin is already built when HomeRig takes its address.
LookRig::LookRig(QSize size, const QString &language)
    : HomeRig(size, {}, nullptr, &checkin), look(std::make_unique<ProgramLook>(f.c())) {
    look->language(language);
    GlobalState &global = f.ctl().global();
    global.dataStuckHint.set(true);
    global.enhancedHint.set(true);
    showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_LOOK_SCENE)));
}

bool eachPushedPage(LookRig &rig, const Page &list, const std::function<void(QQuickItem &, const QString &)> &look,
                    const QStringList &skip) {
    if (rig.open(list) == nullptr) {
        ADD_FAILURE() << list.view << " never showed";
        return false;
    }
    const QStringList names = list_rows::shown(rig.view.rootObject());
    // Rows named in skip still count towards these three.
    if (names.size() < 3) {
        ADD_FAILURE() << list.view << " shows " << names.size() << " rows";
        return false;
    }
    for (const QString &name : names) {
        if (skip.contains(name)) continue;
        SCOPED_TRACE(name.toStdString());
        QQuickItem *row = list_rows::tap(rig, name);
        QQuickItem *stack = nullptr;
        QQuickItem *page = row ? list_rows::pushed(rig, row, list.view, stack) : nullptr;
        if (page == nullptr) {
            ADD_FAILURE() << name.toStdString() << " pushed no page";
            return false;
        }
        look(*page, name);
        // The next row is tapped in the list itself, so a failed return ends the walk.
        if (!list_rows::back(rig, stack)) {
            ADD_FAILURE() << name.toStdString() << " did not go back";
            return false;
        }
    }
    return true;
}

QStringList faintRings(HomeRig &rig, QQuickItem &part) {
    // Below the window's edge: the scene has no root view to scroll the page
    // to the keyboard, and nothing of it is drawn.
    return pelko::testing::quick::faintRings(rig.view, part, [&] { rig.arrive(); });
}

}  // namespace page_look
