// The text editor page under synthetic input: the save button following the
// difference from the opening text (undo back disables it), a read-only page
// refusing input, find with case, pattern, wrap-around and a pattern that
// does not compile, Enter keeping the keyboard in the find field, the
// gutter's numbers beside wrapped lines and its block markers; the pictures,
// light and dark.

#include "pages/editor/editor_document.h"
#include "pages/editor/line_gutter.h"
#include "widgets/theme.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "dashboard/pictures.h"
#include "support/event_loop.h"
#include "support/quick_view.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;

namespace {

const QString sample = uR"(# subscription
mixed-port: 7890
proxies:
  - name: "HK 1"
    type: ss
    server: hk1.example.net
  - name: "HK 2"
    type: ss
    server: hk2.example.net
rules:
  - DOMAIN-SUFFIX,example.com,Proxy
  - MATCH,DIRECT
)"_s;

// Types the text key by key into the window's focused item.
void typeText(QWindow *window, const QString &text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

struct Editor {
    Editor(bool editable, const QString &text = sample) {
        view = pelko::testing::quick::showView(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_EDITOR_HOST)),
                                               {{u"text"_s, text}, {u"editable"_s, editable}});
        spinUntil([&] { return item(u"editorText"_s) && item(u"editorText"_s)->property("text").toString() == text; });
        model = view->rootObject()->property("page").value<QQuickItem *>()->findChild<EditorDocument *>();
    }
    QQuickItem *item(const QString &name) const {
        return pelko::testing::quick::findItem(view->contentItem(), name, true);
    }
    QQuickItem *text() const { return item(u"editorText"_s); }
    void click(const QString &name) const {
        QQuickItem *target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        // Rows place their children when they are polished, on a later turn:
        // wait until the target stays where it is.
        QPointF last(-1, -1);
        spinUntil([&] {
            const QPointF now = target->mapToScene(QPointF(0, 0));
            const bool same = now == last;
            last = now;
            QTest::qWait(10);
            return same;
        });
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    void openFind() const {
        QMetaObject::invokeMethod(view->rootObject()->property("page").value<QQuickItem *>(), "openFind");
        spinUntil([&] { return item(u"findField"_s) != nullptr && item(u"findField"_s)->hasActiveFocus(); });
    }
    QString result() const { return item(u"findResult"_s)->property("text").toString(); }
    std::unique_ptr<QQuickView> view;
    EditorDocument *model = nullptr;
};

}  // namespace

TEST(EditorPage, SaveFollowsTheDifferenceFromTheOpeningText) {
    Editor e(true);
    ASSERT_NE(e.model, nullptr);
    QQuickItem *save = e.item(u"editorSave"_s);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());

    e.text()->forceActiveFocus();
    e.text()->setProperty("cursorPosition", 0);
    typeText(e.view.get(), u"x"_s);
    EXPECT_TRUE(spinUntil([&] { return save->isEnabled(); }));
    EXPECT_TRUE(e.text()->property("canUndo").toBool());

    QMetaObject::invokeMethod(e.text(), "undo");
    EXPECT_TRUE(spinUntil([&] { return !save->isEnabled(); }));
    EXPECT_EQ(e.text()->property("text").toString(), sample);

    // The same length but other text still counts as a change.
    QMetaObject::invokeMethod(e.text(), "select", Q_ARG(int, 2), Q_ARG(int, 3));
    typeText(e.view.get(), u"Z"_s);
    EXPECT_TRUE(spinUntil([&] { return save->isEnabled(); }));
    e.click(u"editorSave"_s);
    const QStringList saves = e.view->rootObject()->property("saves").toStringList();
    ASSERT_EQ(saves.size(), 1);
    EXPECT_TRUE(saves.first().startsWith(u"# Zubscription"_s));
}

TEST(EditorPage, AReadOnlyPageRefusesInputButKeepsFind) {
    Editor e(false);
    EXPECT_EQ(e.item(u"editorSave"_s), nullptr);
    QTest::mouseClick(e.view.get(), Qt::LeftButton, {}, e.text()->mapToScene(QPointF(40, 20)).toPoint());
    typeText(e.view.get(), u"typed"_s);
    EXPECT_EQ(e.text()->property("text").toString(), sample);
    EXPECT_FALSE(e.text()->property("cursorVisible").toBool());

    e.openFind();
    typeText(e.view.get(), u"hk"_s);
    EXPECT_TRUE(spinUntil([&] { return e.result() == u"1/4"_s; }));  // "HK" and "hk", without case
    // The current match is selected in the text.
    EXPECT_EQ(e.text()->property("selectedText").toString(), u"HK"_s);
}

TEST(EditorPage, FindStepsWrapsAndShowsNoneForABadPattern) {
    Editor e(true);
    e.openFind();
    typeText(e.view.get(), u"HK"_s);
    ASSERT_TRUE(spinUntil([&] { return e.result() == u"1/4"_s; }));
    e.click(u"findCase"_s);
    ASSERT_TRUE(spinUntil([&] { return e.result() == u"1/2"_s; }));

    // Enter goes on and the keyboard stays in the field; the next after the
    // last is the first.
    QTest::keyClick(e.view.get(), Qt::Key_Return);
    EXPECT_EQ(e.result(), u"2/2"_s);
    EXPECT_TRUE(e.item(u"findField"_s)->hasActiveFocus());
    e.click(u"findNext"_s);
    EXPECT_EQ(e.result(), u"1/2"_s);
    e.click(u"findPrevious"_s);
    EXPECT_EQ(e.result(), u"2/2"_s);

    // A pattern: "HK \d" matches both names; an unclosed group finds nothing.
    e.click(u"findRegex"_s);
    e.item(u"findField"_s)->setProperty("text", QString());
    e.item(u"findField"_s)->forceActiveFocus();
    typeText(e.view.get(), uR"(HK \d)"_s);
    EXPECT_TRUE(spinUntil([&] { return e.result() == u"1/2"_s; }));
    typeText(e.view.get(), u"("_s);
    EXPECT_TRUE(spinUntil([&] { return e.result() == u"none"_s; }));
    EXPECT_FALSE(e.item(u"findNext"_s)->isEnabled());
    EXPECT_FALSE(e.item(u"findPrevious"_s)->isEnabled());
}

TEST(EditorPage, TheGutterNumbersEachLineBesideItsFirstRow) {
    // The second line wraps over several rows.
    const QString text = u"first: 1\nlong: "_s + QString(400, u'x') + u"\nthird: 3\n"_s;
    Editor e(true, text);
    auto *gutter = qobject_cast<LineGutter *>(e.item(u"editorGutter"_s));
    ASSERT_NE(gutter, nullptr);
    ASSERT_TRUE(spinUntil([&] { return gutter->visibleRows().size() == 4; }));
    const QList<LineGutter::Row> rows = gutter->visibleRows();
    for (const LineGutter::Row &row : rows) {
        SCOPED_TRACE(row.line);
        // The row of the line's first character, in the gutter's coordinates.
        const int start = text.split(u'\n').mid(0, row.line).join(u'\n').size() + (row.line > 0 ? 1 : 0);
        QRectF caret;
        QMetaObject::invokeMethod(e.text(), "positionToRectangle", Q_RETURN_ARG(QRectF, caret), Q_ARG(int, start));
        const QPointF at = gutter->mapFromItem(e.text(), caret.topLeft());
        EXPECT_NEAR(row.y, at.y(), 1.0);
    }
    EXPECT_GT(rows.at(2).y - rows.at(1).y, 3 * rows.at(1).height);  // the wrapped line's rows
}

TEST(EditorPage, TheGutterMarksTheLinesThatStartABlock) {
    Editor e(true);
    auto *gutter = qobject_cast<LineGutter *>(e.item(u"editorGutter"_s));
    ASSERT_NE(gutter, nullptr);
    ASSERT_TRUE(spinUntil([&] { return e.model->foldEnd(2) == 8; }));  // "proxies:" to the last node line
    QList<int> starts;
    for (const LineGutter::Row &row : gutter->visibleRows())
        if (row.foldStart) starts.append(row.line);
    EXPECT_EQ(starts, (QList<int>{2, 3, 6, 9}));

    // An edit moves them once the typing pauses.
    e.text()->forceActiveFocus();
    e.text()->setProperty("cursorPosition", 0);
    typeText(e.view.get(), u"a: 1"_s);
    QTest::keyClick(e.view.get(), Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return e.model->foldEnd(3) == 9; }));
}

TEST(EditorPage, Pictures) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance().setDark(dark);
        Editor e(true);
        ASSERT_TRUE(spinUntil([&] { return e.model->foldEnd(2) == 8; }));
        dashboard_pictures::check(*e.view, u"editor"_s);
        e.openFind();
        typeText(e.view.get(), u"ss"_s);
        ASSERT_TRUE(spinUntil([&] { return e.result() == u"1/2"_s; }));
        dashboard_pictures::check(*e.view, u"editor_find"_s);
    }
    Theme::instance().setDark(false);
}
