// Every control of every page the home screen's rail, bar and lists open,
// light and dark: once Tab reaches it, its ring stands at least 3:1 against
// what is behind it.

#include "page_look.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gathers a page's faint rings into one non-fatal failure, so the caller still goes on to its next
// page.
void expectRings(page_look::LookRig &rig, QQuickItem &page) {
    const QStringList faint = page_look::faintRings(rig, page);
    EXPECT_TRUE(faint.isEmpty()) << page.objectName().toStdString() << "\n" << faint.join(u'\n').toStdString();
}

}  // namespace

TEST(PageRing, EveryControlOfTheHomePagesShowsARingThatStandsOut) {
    // Two brightnesses by two window sizes make four rigs; the wide one opens six pages and the
    // narrow one a single page, so a full run checks fourteen.
    for (const bool dark : {false, true}) {
        for (const auto &[size, pages] : {std::pair{page_look::wide(), page_look::widePages()},
                                          std::pair{page_look::narrow(), page_look::narrowPages()}}) {
            page_look::LookRig rig(size, u"en"_s);
            // Set once the scene has loaded but before a page is opened, so the rings are measured
            // in this brightness.
            rig.look->brightness(dark);
            ASSERT_EQ(rig.view.status(), QQuickView::Ready);
            for (const page_look::Page &page : pages) {
                SCOPED_TRACE(std::string(page.view) + (dark ? " dark" : " light"));
                QQuickItem *item = rig.open(page);
                ASSERT_NE(item, nullptr);
                expectRings(rig, *item);
            }
        }
    }
}

TEST(PageRing, EveryControlOfThePagesTheListsOpenShowsARingThatStandsOut) {
    const std::pair<QSize, page_look::Page> lists[] = {{page_look::wide(), {PageLabel::settings, "settingsView"}},
                                                       {page_look::narrow(), {PageLabel::tools, "toolsView"}}};
    for (const bool dark : {false, true}) {
        for (const auto &[size, list] : lists) {
            SCOPED_TRACE(std::string(list.view) + (dark ? " dark" : " light"));
            page_look::LookRig rig(size, u"en"_s);
            rig.look->brightness(dark);
            ASSERT_EQ(rig.view.status(), QQuickView::Ready);
            // The result can be dropped: eachPushedPage records its own failure, and the loop goes
            // on to the other list. Its trace of the row nests inside the one above, so a faint
            // ring is reported with list, brightness and row.
            page_look::eachPushedPage(rig, list, [&](QQuickItem &page, const QString &) { expectRings(rig, page); },
                                      {u"settingsRow_language"_s});
        }
    }
}
