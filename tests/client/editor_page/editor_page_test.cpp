// The text editor page under synthetic input: the save button following the
// difference from the opening text (undo back disables it), a read-only page
// refusing input, find with case, pattern, wrap-around and a pattern that
// does not compile, Enter keeping the keyboard in the find field, the
// gutter's numbers beside wrapped lines and its block markers, folding, the
// right-click menu's entries, Tab indenting in place of leaving the text, a
// long text reaching its end; the pictures,
// light, dark and right to left.

#include "pages/editor/code_view.h"
#include "pages/editor/editor_document.h"
#include "pages/editor/line_gutter.h"
#include "widgets/theme.h"

#include <QQuickItem>
#include <QTextCursor>
#include <QTextDocument>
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
    CodeView *code() const { return qobject_cast<CodeView *>(text()); }
    LineGutter *gutter() const { return qobject_cast<LineGutter *>(item(u"editorGutter"_s)); }
    QList<int> shownLines() const {
        QList<int> lines;
        for (const LineGutter::Row &row : gutter()->visibleRows()) lines.append(row.line);
        return lines;
    }
    // A press on the fold marker of a line in view.
    void pressMarker(int line) const {
        for (const LineGutter::Row &row : gutter()->visibleRows()) {
            if (row.line != line) continue;
            const QPointF at(gutter()->width() - LineGutter::kMarkerWidth / 2, row.y + row.height / 2);
            QTest::mouseClick(view.get(), Qt::LeftButton, {}, gutter()->mapToScene(at).toPoint());
            return;
        }
        ADD_FAILURE() << "line " << line << " not in view";
    }
    // The right-click menu's entries, or none while it is hidden.
    QStringList menuEntries() const {
        QStringList names;
        QQuickItem *menu = item(u"editorSelectionMenu"_s);
        if (!menu || !menu->isVisible()) return names;
        QList<QQuickItem *> pending{menu};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeFirst();
            if (next->objectName().startsWith(u"editorMenu_"_s)) names.append(next->objectName().mid(11));
            pending.append(next->childItems());
        }
        return names;
    }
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

// Save follows the difference edit by edit without reading the whole text:
// after each step of each script, modified() is what a full comparison says.
TEST(EditorPage, TheDifferenceIsKeptExactAcrossEdits) {
    struct Edit {
        int at;  // from the end when negative: -1 is the end
        int remove;
        QString insert;
    };
    const int tail = int(sample.size());
    const struct {
        const char *name;
        QList<Edit> edits;
    } scripts[] = {
        {"typed then erased in the middle", {{40, 0, u"x"_s}, {40, 1, {}}}},
        {"a character replaced by itself", {{0, 1, u"#"_s}}},
        {"the same length, other text", {{20, 4, u"WXYZ"_s}, {20, 4, sample.mid(20, 4)}}},
        {"the last line retyped", {{-18, 17, {}}, {-1, 0, u"  - MATCH,DIRECT\n"_s}}},
        {"two far places, restored one by one",
         {{0, 1, u"!"_s}, {-3, 1, u"?"_s}, {0, 1, u"#"_s}, {-3, 1, sample.mid(tail - 2, 1)}}},
        {"a line break removed and put back", {{14, 1, {}}, {14, 0, u"\n"_s}}},
        {"everything replaced, then the text again", {{0, tail, u"other"_s}, {0, 5, sample}}},
    };
    for (const auto &script : scripts) {
        SCOPED_TRACE(script.name);
        Editor e(true);
        ASSERT_NE(e.model, nullptr);
        QTextDocument *doc = e.code()->textDocument();
        for (const Edit &edit : script.edits) {
            const int length = doc->characterCount() - 1;
            QTextCursor cursor(doc);
            cursor.setPosition(edit.at < 0 ? length + edit.at + 1 : edit.at);
            cursor.setPosition(cursor.position() + edit.remove, QTextCursor::KeepAnchor);
            cursor.insertText(edit.insert);
            EXPECT_EQ(e.model->modified(), doc->toPlainText() != sample) << doc->toPlainText().toStdString();
        }
        EXPECT_FALSE(e.model->modified());  // every script ends on the opening text
    }
}

// Characters the document shows differently (a no-break space, a line
// separator) open unchanged and are saved as they stand.
TEST(EditorPage, ATextOpensUnchangedAndIsSavedAsGiven) {
    const QString given = u"name: \u00a0HK\u00a01\nnote: a\u2028b\n"_s;
    Editor e(true, given);
    ASSERT_NE(e.model, nullptr);
    EXPECT_FALSE(e.model->modified());
    EXPECT_EQ(e.code()->text(), given);
    QTextCursor cursor(e.code()->textDocument());
    cursor.insertText(u"x"_s);
    EXPECT_TRUE(e.model->modified());
    cursor.deletePreviousChar();
    EXPECT_FALSE(e.model->modified());
    EXPECT_EQ(e.code()->text(), given);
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

TEST(EditorPage, TabIndentsTheTextAndControlTabLeavesIt) {
    Editor e(true, u"a:\nb: 1\n"_s);
    e.text()->forceActiveFocus();
    // At the start of the second line.
    e.text()->setProperty("cursorPosition", 3);
    QTest::keyClick(e.view.get(), Qt::Key_Tab);
    EXPECT_EQ(e.text()->property("text").toString(), u"a:\n  b: 1\n"_s);
    EXPECT_TRUE(e.text()->hasActiveFocus());
    QTest::keyClick(e.view.get(), Qt::Key_Tab);
    QTest::keyClick(e.view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(e.text()->property("text").toString(), u"a:\n  b: 1\n"_s);
    QTest::keyClick(e.view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(e.view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(e.text()->property("text").toString(), u"a:\nb: 1\n"_s);
    EXPECT_TRUE(e.text()->hasActiveFocus());

    QTest::keyClick(e.view.get(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return !e.text()->hasActiveFocus(); }));
    EXPECT_EQ(e.text()->property("text").toString(), u"a:\nb: 1\n"_s);

    // A read-only page takes no Tab into its text.
    Editor shown(false, u"a:\n"_s);
    QTest::mouseClick(shown.view.get(), Qt::LeftButton, {}, shown.text()->mapToScene(QPointF(40, 20)).toPoint());
    QTest::keyClick(shown.view.get(), Qt::Key_Tab);
    EXPECT_EQ(shown.text()->property("text").toString(), u"a:\n"_s);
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

TEST(EditorPage, FoldingHidesABlockUntilTheCaretGoesInside) {
    Editor e(true);
    ASSERT_TRUE(spinUntil([&] { return e.model->foldEnd(2) == 8; }));
    ASSERT_TRUE(spinUntil([&] { return e.shownLines().size() == 13; }));
    e.pressMarker(3);  // the first node
    EXPECT_TRUE(spinUntil([&] { return e.shownLines() == (QList<int>{0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12}); }));
    e.pressMarker(2);  // the whole list, the folded node inside it
    EXPECT_TRUE(spinUntil([&] { return e.shownLines() == (QList<int>{0, 1, 2, 9, 10, 11, 12}); }));
    EXPECT_EQ(e.code()->shownLineCount(), 7);
    const auto rows = e.gutter()->visibleRows();
    EXPECT_TRUE(rows.at(2).folded);
    EXPECT_EQ(rows.at(3).y - rows.at(2).y, rows.at(2).height);  // no room kept for the hidden lines

    // Find selects a match in a hidden line, which opens the folds around it.
    e.openFind();
    typeText(e.view.get(), u"hk2"_s);
    ASSERT_TRUE(spinUntil([&] { return e.result() == u"1/1"_s; }));
    EXPECT_TRUE(spinUntil([&] { return e.shownLines().contains(8); }));
    EXPECT_EQ(e.code()->selectedText(), u"hk2"_s);
    // The node folded on its own is outside the match: it stays folded.
    EXPECT_FALSE(e.shownLines().contains(4));
}

TEST(EditorPage, TheRightClickMenuOffersWhatApplies) {
    enum class Selection { none, part, all };
    const struct {
        bool editable;
        Selection selection;
        QStringList entries;
    } cases[] = {
        {true, Selection::none, {u"paste"_s}},
        {true, Selection::part, {u"copy"_s, u"paste"_s, u"cut"_s, u"selectAll"_s}},
        {true, Selection::all, {u"copy"_s, u"paste"_s, u"cut"_s}},
        {false, Selection::none, {}},
        {false, Selection::part, {u"copy"_s, u"selectAll"_s}},
        {false, Selection::all, {u"copy"_s}},
    };
    for (const bool editable : {true, false}) {
        Editor e(editable);
        for (const auto &c : cases) {
            if (c.editable != editable) continue;
            SCOPED_TRACE(testing::Message() << editable << " " << int(c.selection));
            if (c.selection == Selection::part) e.code()->select(2, 14);
            else if (c.selection == Selection::all) e.code()->selectAll();
            else e.code()->setCursorPosition(5);
            const QPoint at = e.text()->mapToScene(QPointF(60, 20)).toPoint();
            QTest::mouseClick(e.view.get(), Qt::RightButton, {}, at);
            EXPECT_TRUE(spinUntil([&] { return e.menuEntries() == c.entries; }))
                << e.menuEntries().join(u',').toStdString();
            // An empty selection takes a shown menu away.
            e.code()->setCursorPosition(0);
            EXPECT_TRUE(spinUntil([&] { return e.menuEntries().isEmpty(); }));
        }
    }
}

TEST(EditorPage, TheMenuCutsAndLeavesTheKeyboardInTheText) {
    Editor e(true);
    e.text()->forceActiveFocus();
    e.code()->select(0, 15);  // "# subscription\n"
    QTest::mouseClick(e.view.get(), Qt::RightButton, {}, e.text()->mapToScene(QPointF(60, 20)).toPoint());
    ASSERT_TRUE(spinUntil([&] { return e.menuEntries().contains(u"cut"_s); }));
    e.click(u"editorMenu_cut"_s);
    EXPECT_TRUE(spinUntil([&] { return e.code()->text() == sample.mid(15); }));
    EXPECT_TRUE(e.menuEntries().isEmpty());
    EXPECT_TRUE(e.text()->hasActiveFocus());
    QMetaObject::invokeMethod(e.text(), "undo");
    EXPECT_EQ(e.code()->text(), sample);
}

TEST(EditorPage, ALongTextGoesInByPiecesAndScrollsToItsEndAndBack) {
    QString text;
    for (int i = 0; i < 40000; ++i) text += u"  - DOMAIN-SUFFIX,site"_s + QString::number(i) + u".example.org,Auto\n"_s;
    text += u"last: line"_s;
    Editor e(true, text);
    // It went in piece by piece: no piece is an edit or an undo step.
    EXPECT_FALSE(e.code()->loading());
    EXPECT_FALSE(e.code()->canUndo());
    EXPECT_FALSE(e.item(u"editorSave"_s)->isEnabled());
    e.text()->forceActiveFocus();
    QTest::keyClick(e.view.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return !e.shownLines().isEmpty() && e.shownLines().last() == 40000; }));
    // The last line sits at the bottom, not at the top of an empty view.
    EXPECT_GT(e.shownLines().size(), 10);
    EXPECT_EQ(e.code()->cursorPosition(), text.size());
    QTest::keyClick(e.view.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return e.shownLines().first() == 0; }));
    // Typing in the middle changes that line only.
    e.code()->setCursorPosition(int(text.indexOf(u"site20000."_s)));
    typeText(e.view.get(), u"x"_s);
    EXPECT_TRUE(e.code()->text().contains(u"xsite20000."_s));
    EXPECT_TRUE(e.shownLines().contains(20000));
    e.code()->undo();
    EXPECT_EQ(e.code()->text(), text);
}

TEST(EditorPage, Pictures) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance().setDark(dark);
        Editor e(true);
        ASSERT_TRUE(spinUntil([&] { return e.model->foldEnd(2) == 8; }));
        e.pressMarker(6);  // the second node folded
        ASSERT_TRUE(spinUntil([&] { return !e.shownLines().contains(7); }));
        dashboard_pictures::check(*e.view, u"editor"_s);
        e.openFind();
        typeText(e.view.get(), u"ss"_s);
        ASSERT_TRUE(spinUntil([&] { return e.result() == u"1/2"_s; }));
        dashboard_pictures::check(*e.view, u"editor_find"_s);
    }
    Theme::instance().setDark(false);
    {
        // The page's frame turns right to left; the code stays left to right.
        dashboard_pictures::Language persian(u"fa"_s);
        Editor e(false);
        ASSERT_TRUE(spinUntil([&] { return e.model->foldEnd(2) == 8; }));
        e.openFind();
        typeText(e.view.get(), u"example"_s);
        ASSERT_TRUE(spinUntil([&] { return e.result() == u"1/3"_s; }));
        dashboard_pictures::check(*e.view, u"editor_rtl"_s);
    }
}
