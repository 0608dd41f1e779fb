// Every page the home screen's rail, bar and lists open, in English and in
// Persian: what the accessibility tree reports as showing is where the eye
// sees it. A row the narrow tools list scrolled under the bottom bar was read
// out with the rows in view, and each of the store's tabs claimed the whole
// strip, so a magnifier following the reader showed the wrong place.

#include "page_look.h"

#include "support/quick_showing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void expectTruthful(page_look::LookRig &rig, const QQuickItem &page) {
    const QStringList wrong = pelko::testing::quick::falselyShown(rig.view, &page);
    EXPECT_TRUE(wrong.isEmpty()) << page.objectName().toStdString() << "\n" << wrong.join(u'\n').toStdString();
}

}  // namespace

TEST(PageShowing, TheTreeShowsOnlyWhatTheHomePagesDraw) {
    for (const QString &language : {u"en"_s, u"fa"_s}) {
        for (const auto &[size, pages] : {std::pair{page_look::wide(), page_look::widePages()},
                                          std::pair{page_look::narrow(), page_look::narrowPages()}}) {
            page_look::LookRig rig(size, language);
            ASSERT_EQ(rig.view.status(), QQuickView::Ready);
            for (const page_look::Page &page : pages) {
                SCOPED_TRACE(std::string(page.view) + " in " + language.toStdString());
                QQuickItem *item = rig.open(page);
                ASSERT_NE(item, nullptr);
                expectTruthful(rig, *item);
            }
        }
    }
}

TEST(PageShowing, TheTreeShowsOnlyWhatThePagesTheListsOpenDraw) {
    const std::pair<QSize, page_look::Page> lists[] = {{page_look::wide(), {PageLabel::settings, "settingsView"}},
                                                       {page_look::narrow(), {PageLabel::tools, "toolsView"}}};
    for (const QString &language : {u"en"_s, u"fa"_s}) {
        for (const auto &[size, list] : lists) {
            SCOPED_TRACE(std::string(list.view) + " in " + language.toStdString());
            page_look::LookRig rig(size, language);
            ASSERT_EQ(rig.view.status(), QQuickView::Ready);
            page_look::eachPushedPage(rig, list, [&](QQuickItem &page, const QString &) { expectTruthful(rig, page); },
                                      {u"settingsRow_language"_s});
        }
    }
}
