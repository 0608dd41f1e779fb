// The interface's direction comes from Qt's own translations: Persian lays the
// interface out right to left, the other languages left to right, and a view
// can keep left to right whatever the language.
#include "l10n/toolkit_localizations.h"
#include "l10n_test_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

// A statically linked QML plugin has to be imported by name in the program, or the `import Pelko`
// in the pages below finds no module.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)

namespace {

// Dereferences the parsed locale without a check, so the text must be one fromSettingText accepts:
// up to three parts joined by underscores.
Locale locale(const char *name) { return *Locale::fromSettingText(S(name)); }

// Translations and layout direction belong to the whole application, not to one test. TearDown
// also runs after a failed ASSERT, so the tests that follow start in English, left to right, in
// either case.
class DirectionTest : public ::testing::Test {
protected:
    void TearDown() override { ToolkitLocalizations::load(locale("en")); }
};

TEST_F(DirectionTest, QtsTranslationsSetTheDirectionAndTheControlsLabels) {
    struct Row {
        const char *locale;
        bool found;
        Qt::LayoutDirection direction;
        const char *close;  // the standard button's label
    };
    // The order of the rows counts, as each load replaces the one before. English comes after a
    // Persian row, so left to right is a real change there, and "xx" comes after Persian to show
    // that nothing of it stays behind.
    const Row rows[] = {
        {"fa", true, Qt::RightToLeft, "بستن"},
        {"ru", true, Qt::LeftToRight, "Закрыть"},
        {"ja", true, Qt::LeftToRight, "閉じる"},
        {"fa_IR", true, Qt::RightToLeft, "بستن"},
        {"en", true, Qt::LeftToRight, "Close"},
        {"fa", true, Qt::RightToLeft, "بستن"},
        // No translations: the previous ones leave, back to left to right.
        {"xx", false, Qt::LeftToRight, "Close"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(ToolkitLocalizations::load(locale(row.locale)), row.found) << row.locale;
        EXPECT_EQ(QGuiApplication::layoutDirection(), row.direction) << row.locale;
        // translate() gives the source text back when no translator knows it, which is why the row
        // without translations expects "Close".
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Close"), S(row.close)) << row.locale;
    }
}

// Owns the view, and with it the items that find() returns: they are gone once the page is
// destroyed. find() goes through the root object without a check, so a test asserts that the root
// exists before it asks for a position.
struct Page {
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();
    QQuickItem *find(const char *name) const { return view->rootObject()->findChild<QQuickItem *>(S(name)); }
    // The item's left edge in window coordinates, so items at different depths can be compared. A
    // missing item is recorded as a failure and gives -1 instead of a null access.
    qreal x(const char *name) const {
        QQuickItem *item = find(name);
        EXPECT_NE(item, nullptr) << name;
        return item ? item->mapToScene({0, 0}).x() : -1;
    }
};

// Writes the QML to a temporary file and loads it from there. The file is closed first so that its
// buffered text is on disk when the engine reads it, and the directory is removed on return, when
// the page has been built. A QML error is recorded but does not stop the test.
Page load(const char *qml) {
    Page page;
    QTemporaryDir dir;
    QFile file(dir.filePath(S("page.qml")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(qml) > 0);
    file.close();
    page.view->engine()->addImportPath(S("qrc:/qt/qml"));
    page.view->setResizeMode(QQuickView::SizeRootObjectToView);
    page.view->resize(400, 300);
    page.view->setSource(QUrl::fromLocalFile(file.fileName()));
    for (const auto &e : page.view->errors()) ADD_FAILURE() << e.toString().toStdString();
    return page;
}

// The outer scope follows the language and the inner one is held left to right. Both contain a Row
// and a switch row, so one load shows the mirrored and the kept layout side by side.
const char *kPage = R"(
import QtQuick
import Pelko
LayoutDirectionScope {
    Row {
        width: 400
        Rectangle { objectName: "first"; width: 50; height: 10 }
        Rectangle { width: 50; height: 10 }
    }
    ListItem {
        y: 20; width: 400; title: "t"
        delegate: ListSwitchDelegate { value: true }
    }
    Icon { objectName: "arrow"; y: 100; name: "arrow_back" }
    LayoutDirectionScope {
        y: 200; width: 400; height: 50
        leftToRight: true
        Row { width: 400; Rectangle { objectName: "keptFirst"; width: 50; height: 10 } }
        ListItem {
            y: 20; width: 400; title: "t"
            delegate: ListSwitchDelegate { value: true }
        }
    }
}
)";

// The arrow is turned by a scale in its transform list: -1 mirrored, 1 as drawn. A missing arrow,
// or a list without exactly one transform, gives 0, which matches neither expectation.
qreal arrowXScale(const Page &page) {
    QQuickItem *arrow = page.find("arrow");
    if (!arrow) return 0;
    QQmlListReference transforms(arrow, "transform");
    return transforms.count() == 1 ? transforms.at(0)->property("xScale").toReal() : 0;
}

// Rows, anchors, the kit's rows and directional arrows follow the language,
// also when it changes while the page is shown; the left-to-right scope never
// mirrors.
TEST_F(DirectionTest, ScopeMirrorsUnderPersianAndAViewCanOptOut) {
    ToolkitLocalizations::load(locale("fa"));
    const Page page = load(kPage);
    ASSERT_NE(page.view->rootObject(), nullptr);
    // Mirrored, the first 50 wide rectangle ends at the right edge of the 400 wide row: 400 - 50 =
    // 350.
    EXPECT_EQ(page.x("first"), 350);
    EXPECT_EQ(page.x("keptFirst"), 0);
    // The outer row is declared before the inner scope, so index 0 is the mirrored switch and
    // index 1 the kept one. Both rows are 400 wide, so 200 is the middle.
    const QList<QQuickItem *> switches = page.view->rootObject()->findChildren<QQuickItem *>(S("listItemSwitch"));
    ASSERT_EQ(switches.size(), 2);
    EXPECT_LT(switches.at(0)->mapToScene({0, 0}).x(), 200) << "the mirrored row's switch sits on the left";
    EXPECT_GT(switches.at(1)->mapToScene({0, 0}).x(), 200) << "the kept row's switch stays on the right";
    EXPECT_EQ(arrowXScale(page), -1);

    // The page is not loaded again: the same items, and the pointers already held in `switches`,
    // must take the new direction.
    ToolkitLocalizations::load(locale("en"));
    EXPECT_EQ(page.x("first"), 0);
    EXPECT_GT(switches.at(0)->mapToScene({0, 0}).x(), 200);
    EXPECT_EQ(arrowXScale(page), 1);
}

// Dialogs are popups in the window's overlay: they take the direction of the
// scope their host sits in.
TEST_F(DirectionTest, DialogsTakeTheirHostsDirection) {
    ToolkitLocalizations::load(locale("fa"));
    const Page page = load(R"(
import QtQuick
import Pelko
LayoutDirectionScope {
    id: root
    function open(host) {
        host.showCommonDialog(dialog, {}, function () {})
    }
    Component {
        id: dialog
        Item {
            signal done(var result)
            implicitWidth: 200; implicitHeight: 50
            Row {
                objectName: "dialogRow"
                width: 200
                Rectangle { width: 50; height: 10 }
            }
        }
    }
    DialogHost { objectName: "mirroredHost" }
    LayoutDirectionScope {
        anchors.fill: parent
        leftToRight: true
        DialogHost { objectName: "keptHost" }
    }
}
)");
    ASSERT_NE(page.view->rootObject(), nullptr);
    page.view->show();
    // The dialog's row is 200 wide and its rectangle 50, so mirrored the rectangle starts at 200 -
    // 50 = 150, and at 0 otherwise.
    for (const auto &[host, firstX] : {std::pair{"mirroredHost", 150}, std::pair{"keptHost", 0}}) {
        QMetaObject::invokeMethod(page.view->rootObject(), "open",
                                  Q_ARG(QVariant, QVariant::fromValue(page.find(host))));
        QCoreApplication::processEvents();
        // Searched from the window's content item, as the popup does not sit below the page's
        // root. Nothing closes the first dialog, so the second pass may find two rows, and the
        // last one is taken as the newest.
        QList<QQuickItem *> rows = page.view->contentItem()->findChildren<QQuickItem *>(S("dialogRow"));
        ASSERT_FALSE(rows.isEmpty()) << host;
        QQuickItem *row = rows.last();
        ASSERT_FALSE(row->childItems().isEmpty());
        EXPECT_EQ(row->childItems().first()->x(), firstX) << host;
    }
}

}  // namespace
