// What a screen reader finds in the kit: roles, names, states and actions,
// read through QAccessible as the platform's bridge reads them.
#include "widgets/control_state_accessible.h"
#include "widgets/masked_text_accessible.h"
#include "widgets/theme.h"

#include <QAccessible>
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "kit_plugin.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

class AccessibilityTest : public ::testing::Test {
protected:
    // Pictures of the offscreen windows are drawn by the software renderer,
    // as in the render tests; chosen before any window exists (this file's
    // tests run in a process of their own, beside the folder's other groups).
    static void SetUpTestSuite() { qputenv("QT_QUICK_BACKEND", "software"); }

    void SetUp() override { QAccessible::setActive(true); }

    void load(const char *qml) {
        QFile file(dir.filePath(S("page.qml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(qml) > 0);
        file.close();
        view->engine()->addImportPath(S("qrc:/qt/qml"));
        view->resize(400, 300);
        view->setSource(QUrl::fromLocalFile(file.fileName()));
        for (const auto &e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
        ASSERT_NE(view->rootObject(), nullptr);
        view->show();
    }
    QQuickItem *find(const char *name) const { return view->rootObject()->findChild<QQuickItem *>(S(name)); }
    QAccessibleInterface *iface(const char *name) const {
        QQuickItem *item = find(name);
        EXPECT_NE(item, nullptr) << name;
        return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();
};

// A field that hides its text gives the accessibility bus what the screen
// shows (its dots, or nothing), never what was typed, however it is asked;
// shown again (the eye), it reads as typed.
TEST_F(AccessibilityTest, AFieldThatHidesItsTextGivesOnlyWhatItShows) {
    MaskedTextAccessible::install();
    load(R"(
import QtQuick
import QtQuick.Controls.Basic
Item {
    TextField {
        objectName: "dots"; width: 200; Accessible.name: "Password"
        echoMode: TextInput.Password; passwordCharacter: "*"; text: "hunter2 pass"
    }
    TextField {
        objectName: "none"; y: 60; width: 200; Accessible.name: "Password"
        echoMode: TextInput.NoEcho; text: "hunter2 pass"
    }
}
)");
    const QString typed = S("hunter2 pass");
    struct Row {
        const char *name;
        QString shown;
    };
    for (const Row &row : {Row{"dots", QString(typed.size(), u'*')}, Row{"none", QString()}}) {
        SCOPED_TRACE(row.name);
        QAccessibleInterface *field = iface(row.name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->role(), QAccessible::EditableText);
        EXPECT_TRUE(field->state().passwordEdit);
        EXPECT_EQ(field->text(QAccessible::Value), row.shown);
        QAccessibleTextInterface *text = field->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(0, text->characterCount()), row.shown);
        EXPECT_EQ(text->text(0, 1000), row.shown);
        int start = 0;
        int end = 0;
        for (const auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary,
                                    QAccessible::NoBoundary}) {
            EXPECT_FALSE(text->textAtOffset(2, boundary, &start, &end).contains(S("hunter")));
            EXPECT_FALSE(text->textAfterOffset(0, boundary, &start, &end).contains(S("unter")));
            EXPECT_FALSE(text->textBeforeOffset(8, boundary, &start, &end).contains(S("hunter")));
        }
        for (const auto kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
            EXPECT_FALSE(field->text(kind).contains(S("hunter"))) << kind;
    }
    // The eye: the same field shows its text, and reads as it shows.
    find("dots")->setProperty("echoMode", 0);
    QAccessibleInterface *shown = iface("dots");
    EXPECT_EQ(shown->text(QAccessible::Value), typed);
    EXPECT_EQ(shown->textInterface()->text(0, shown->textInterface()->characterCount()), typed);
    EXPECT_FALSE(shown->state().passwordEdit);
}

// A page tab list with one tab per segment: named by its label, selected with
// the group value, disabled where the value cannot be picked, and picked by
// its press action (which reports, as a tap does; the caller moves the thumb).
TEST_F(AccessibilityTest, TabBarIsAPageTabListWithATabPerSegment) {
    load(R"(
import QtQuick
import Pelko
Item {
    CommonTabBar {
        objectName: "bar"
        width: 300
        accessibleName: "Mode"
        values: ["rule", "global", "direct"]
        labels: ["Rule", "Global", "Direct"]
        groupValue: "rule"
        disabledValues: ["direct"]
    }
}
)");
    QAccessibleInterface *bar = iface("bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::PageTabList);
    EXPECT_EQ(bar->text(QAccessible::Name), S("Mode"));
    ASSERT_EQ(bar->childCount(), 3);
    const char *labels[] = {"Rule", "Global", "Direct"};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *tab = bar->child(i);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->role(), QAccessible::PageTab) << i;
        EXPECT_EQ(tab->text(QAccessible::Name), S(labels[i]));
        EXPECT_EQ(tab->state().selected, i == 0) << i;
        EXPECT_GT(tab->rect().width(), 90) << i;
    }
    QSignalSpy picked(find("bar"), SIGNAL(valueChanged(QVariant)));
    QAccessibleActionInterface *press = bar->child(1)->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), S("global"));
    bar->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picked.size(), 1) << "a disabled segment is never picked";

    find("bar")->setProperty("groupValue", S("global"));
    EXPECT_FALSE(bar->child(0)->state().selected);
    EXPECT_TRUE(bar->child(1)->state().selected);
}

// Rows are heard as what their delegate makes them; the switch inside a
// switch row is part of the row, not a second Tab stop; buttons with only an
// icon carry a name; a card with a press action is a named button.
TEST_F(AccessibilityTest, KitControlsCarryRolesNamesAndStates) {
    load(R"(
import QtQuick
import Pelko
Column {
    width: 400
    ListItem { objectName: "switchRow"; width: 400; title: "Auto run"; delegate: ListSwitchDelegate { value: true } }
    ListItem { objectName: "radioRow"; width: 400; title: "Global"
               delegate: ListRadioDelegate { value: 1; groupValue: 2 } }
    ListItem { objectName: "openRow"; width: 400; title: "Theme"; tapAction: function () {} }
    IconButton { objectName: "icon"; iconName: "more_vert"; text: "More" }
    CommonCard { objectName: "card"; width: 100; height: 40; info: ({ label: "Profile" }); pressAction: function () {} }
    CommonCheckBox { objectName: "check"; value: true; accessibleName: "Select example.com" }
    ColorPalette { objectName: "palette"; width: 100; height: 100; accessibleName: "Primary colour" }
    FilledButton { objectName: "filled"; tonal: true; text: "Retry" }
    TextButton { objectName: "textButton"; text: "Ignore" }
    CommonScaffold { objectName: "scaffold"; width: 400; height: 120; title: "Settings" }
    CommonCard {
        objectName: "inertCard"; width: 100; height: 40
        CommonSwitch { objectName: "cardSwitch"; accessibleName: "Allow LAN" }
    }
}
)");
    struct Row {
        const char *item;
        QAccessible::Role role;
        const char *name;
        bool checked;
    };
    const Row rows[] = {
        {"switchRow/listItemArea", QAccessible::CheckBox, "Auto run", true},
        {"radioRow/listItemArea", QAccessible::RadioButton, "Global", false},
        {"openRow/listItemArea", QAccessible::Button, "Theme", false},
        {"icon", QAccessible::Button, "More", false},
        {"card", QAccessible::Button, "Profile", false},
        {"check", QAccessible::CheckBox, "Select example.com", true},
        {"palette", QAccessible::ColorChooser, "Primary colour", false},
        {"filled", QAccessible::Button, "Retry", false},
        {"textButton", QAccessible::Button, "Ignore", false},
        {"scaffold/scaffoldTitle", QAccessible::Heading, "Settings", false},
    };
    for (const Row &row : rows) {
        const QStringList path = S(row.item).split(u'/');
        QQuickItem *item = find(path.first().toUtf8().constData());
        if (item && path.size() > 1) item = item->findChild<QQuickItem *>(path.last());
        ASSERT_NE(item, nullptr) << row.item;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(a, nullptr) << row.item;
        EXPECT_EQ(a->role(), row.role) << row.item;
        EXPECT_EQ(a->text(QAccessible::Name), S(row.name)) << row.item;
        EXPECT_EQ(a->state().checked, row.checked) << row.item;
    }
    // A card without a press action is skipped; what it holds is reached.
    bool cardListed = false, switchListed = false;
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child) continue;
            cardListed = cardListed || child->object() == find("inertCard");
            switchListed = switchListed || child->object() == find("cardSwitch");
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(view.get()));
    EXPECT_FALSE(cardListed);
    EXPECT_TRUE(switchListed);

    // The switch row is one control: its switch is not a second Tab stop.
    QQuickItem *innerSwitch = find("switchRow")->findChild<QQuickItem *>(S("listItemSwitch"));
    ASSERT_NE(innerSwitch, nullptr);
    EXPECT_FALSE(innerSwitch->activeFocusOnTab());
    EXPECT_TRUE(find("switchRow")->findChild<QQuickItem *>(S("listItemArea"))->activeFocusOnTab());
}

// A screen reader's "Press" does what a click does, once, and nothing on a
// disabled control; a button that shows only an icon still has a name.
TEST_F(AccessibilityTest, PressActionActsAsAClickOnEveryKitControl) {
    load(R"(
import QtQuick
import Pelko
Column {
    objectName: "root"
    property var hits: ({})
    function hit(name) { const h = hits; h[name] = (h[name] || 0) + 1; hits = h }
    FilledButton { objectName: "filled"; text: "Retry"; onClicked: parent.hit(objectName) }
    FilledButton { objectName: "disabled"; text: "Later"; enabled: false; onClicked: parent.hit(objectName) }
    TextButton { objectName: "textButton"; text: "Ignore"; onClicked: parent.hit(objectName) }
    IconButton { objectName: "icon"; iconName: "more_vert"; text: "More"; onClicked: parent.hit(objectName) }
    CommonCard { objectName: "card"; width: 100; height: 40; info: ({ label: "Profile" })
                 pressAction: function () { parent.hit(objectName) } }
    CommonFloatingActionButton { objectName: "fab"; iconName: "add"; label: "Add"; onClicked: parent.hit(objectName) }
    CommonChip { objectName: "chip"; label: "Tag"; type: "action"; onChipPressed: parent.hit(objectName) }
    CommonSwitch { objectName: "switch"; accessibleName: "Allow LAN"; onToggledTo: parent.hit(objectName) }
    CommonCheckBox { objectName: "check"; accessibleName: "Pick"; onChanged: parent.hit(objectName) }
    ListItem { objectName: "row"; width: 300; title: "Theme"; tapAction: function () { parent.hit(objectName) } }
}
)");
    struct Case {
        const char *item;
        const char *name;
        int hits;
    };
    const Case cases[] = {
        {"filled", "Retry", 1},      {"disabled", "Later", 0},
        {"textButton", "Ignore", 1}, {"icon", "More", 1},
        {"card", "Profile", 1},      {"fab", "Add", 1},
        {"chip/chipBody", "Tag", 1}, {"switch", "Allow LAN", 1},
        {"check", "Pick", 1},        {"row/listItemArea", "Theme", 1},
    };
    for (const Case &k : cases) {
        const QStringList path = S(k.item).split(u'/');
        QQuickItem *item = find(path.first().toUtf8().constData());
        if (item && path.size() > 1) item = item->findChild<QQuickItem *>(path.last());
        ASSERT_NE(item, nullptr) << k.item;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(a, nullptr) << k.item;
        EXPECT_EQ(a->text(QAccessible::Name), S(k.name)) << k.item;
        QAccessibleActionInterface *actions = a->actionInterface();
        ASSERT_NE(actions, nullptr) << k.item;
        EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction())) << k.item;
        actions->doAction(QAccessibleActionInterface::pressAction());
        const QString key = path.first();
        EXPECT_EQ(view->rootObject()->property("hits").toMap().value(key).toInt(), k.hits) << k.item;
    }
}

// A greyed control is heard as greyed: not enabled, not sensitive and no Tab
// stop, whether it or a parent is disabled, and enabled again with it; a
// checked switch, radio or box is heard checked whether enabled or not.
TEST_F(AccessibilityTest, EveryControlReportsItsDisabledAndCheckedState) {
    ControlStateAccessible::install();
    load(R"(
import QtQuick
import Pelko
Column {
    width: 400
    property bool on: false
    FilledButton { objectName: "filled"; text: "Confirm"; enabled: parent.on }
    TextButton { objectName: "textButton"; text: "Sign out"; enabled: parent.on }
    IconButton { objectName: "icon"; iconName: "more_vert"; text: "More"; enabled: parent.on }
    CommonSwitch { objectName: "switch"; accessibleName: "Allow LAN"; value: true; enabled: parent.on }
    CommonCheckBox { objectName: "check"; accessibleName: "Pick"; value: true; enabled: parent.on }
    CommonRadio { objectName: "radio"; accessibleName: "Rule"; checkedState: true; enabled: parent.on }
    ListItem { objectName: "row"; width: 400; title: "Theme"; tapAction: function () {}; enabled: parent.on }
    ListItem { objectName: "switchRow"; width: 400; title: "Auto run"; enabled: parent.on
               delegate: ListSwitchDelegate { value: true } }
    Item {
        objectName: "greyedParent"; width: 100; height: 40; enabled: parent.on
        FilledButton { objectName: "inner"; text: "Retry" }
    }
    FilledButton { objectName: "always"; text: "Cancel" }
}
)");
    struct Row {
        const char *item;
        bool follows;  // greyed with the page's switch, or always enabled
        bool checked;
    };
    const Row rows[] = {
        {"filled", true, false},
        {"textButton", true, false},
        {"icon", true, false},
        {"switch", true, true},
        {"check", true, true},
        {"radio", true, true},
        {"row/listItemArea", true, false},
        {"switchRow/listItemArea", true, true},
        {"inner", true, false},
        {"always", false, false},
    };
    for (const bool on : {false, true}) {
        view->rootObject()->setProperty("on", on);
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.item) + (on ? " (page on)" : " (page greyed)"));
            const QStringList path = S(row.item).split(u'/');
            QQuickItem *item = find(path.first().toUtf8().constData());
            if (item && path.size() > 1) item = item->findChild<QQuickItem *>(path.last());
            ASSERT_NE(item, nullptr);
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
            ASSERT_NE(a, nullptr);
            const bool greyed = row.follows && !on;
            EXPECT_EQ(a->state().disabled, greyed);
            if (greyed) {
                EXPECT_FALSE(a->state().focusable);
            }
            EXPECT_EQ(a->state().checked, row.checked);
        }
    }
}

// A reader is told a control is showing only where the eye sees it, and
// where: Qt Quick reports an item showing wherever it lies and takes no
// account of the list that clips it, so a row scrolled under the bottom bar
// was read out with the rows in view; a text with no words, which draws
// nothing, reported its parent's box; and each tab of a strip, placed from
// the strip's list of places, reported the whole strip.
TEST_F(AccessibilityTest, AControlIsShowingOnlyWhereItIsDrawn) {
    ControlStateAccessible::install();
    load(R"(
import QtQuick
import Pelko
Item {
    width: 400; height: 300
    Flickable {
        width: 400; height: 100; clip: true; contentHeight: 400
        FilledButton { objectName: "inView"; y: 10; height: 40; text: "Retry" }
        FilledButton { objectName: "half"; y: 80; height: 40; text: "Cancel" }
        FilledButton { objectName: "below"; y: 150; height: 40; text: "Emergency recovery" }
    }
    ReadText { objectName: "empty"; y: 120; text: "" }
    Item {
        objectName: "holder"; y: 150
        Accessible.role: Accessible.Grouping; Accessible.name: "Plan"
        ReadText { x: 20; text: "Monthly" }
    }
    CommonTabBar {
        objectName: "bar"; y: 200; width: 300; accessibleName: "Store"
        values: [0, 1]; labels: ["Plans", "Orders"]; groupValue: 0
    }
}
)");
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    const auto sceneRect = [&](QAccessibleInterface *a) { return a->rect().translated(-origin); };
    struct Row {
        const char *item;
        bool showing;
        bool drawn;   // in view or scrolled away: a reader still finds it
        QRect where;  // in the window; empty: not asked
    };
    const Row rows[] = {
        {"inView", true, true, {}}, {"half", true, true, QRect(0, 80, 0, 20)},
        {"below", false, true, {}}, {"empty", false, false, {}},
        {"holder", true, true, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.item);
        QAccessibleInterface *a = iface(row.item);
        ASSERT_NE(a, nullptr);
        const QAccessible::State state = a->state();
        EXPECT_EQ(!state.invisible && !state.offscreen, row.showing);
        EXPECT_EQ(!state.invisible, row.drawn);
        EXPECT_EQ(a->rect().isEmpty(), !row.showing);
        if (!row.where.isNull()) {
            EXPECT_EQ(sceneRect(a).top(), row.where.top());
            EXPECT_EQ(sceneRect(a).height(), row.where.height());
        }
    }
    // The holder is where the text it holds is drawn.
    QQuickItem *monthly = find("holder")->childItems().value(0);
    ASSERT_NE(monthly, nullptr);
    EXPECT_EQ(sceneRect(iface("holder")).left(), 20);
    EXPECT_EQ(sceneRect(iface("holder")).width(), qRound(monthly->width()));

    QAccessibleInterface *bar = iface("bar");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->childCount(), 2);
    const QRect plans = bar->child(0)->rect();
    const QRect orders = bar->child(1)->rect();
    EXPECT_FALSE(plans.isEmpty());
    EXPECT_FALSE(orders.isEmpty());
    EXPECT_FALSE(plans.intersects(orders)) << "each tab reports its own place, not the strip's";
    EXPECT_TRUE(bar->rect().contains(plans) && bar->rect().contains(orders));
    EXPECT_LT(plans.left(), orders.left());
}

// A reader's default action is the first one listed: on a control it is
// what a click does (a tab of the tab bar switches tab), never moving the
// keyboard alone.
TEST_F(AccessibilityTest, AControlsFirstActionIsItsPress) {
    ControlStateAccessible::install();
    load(R"(
import QtQuick
import Pelko
Column {
    CommonTabBar {
        objectName: "bar"; width: 300; accessibleName: "Store"
        values: [0, 1]; labels: ["Plans", "Orders"]; groupValue: 0
        onValueChanged: (value) => groupValue = value
    }
    property int chosen: 0
    FilledButton { objectName: "filled"; text: "Retry" }
    CommonSwitch { objectName: "switch"; accessibleName: "Allow LAN" }
    CommonRadio { objectName: "radio"; accessibleName: "Card"; onChoose: parent.chosen++ }
}
)");
    QAccessibleInterface *bar = iface("bar");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->childCount(), 2);
    QAccessibleInterface *orders = bar->child(1);
    const QStringList names = orders->actionInterface()->actionNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), QAccessibleActionInterface::pressAction()) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QAccessibleActionInterface::setFocusAction()));
    orders->actionInterface()->doAction(names.first());
    EXPECT_TRUE(orders->state().selected);
    EXPECT_FALSE(bar->child(0)->state().selected);
    for (const char *name : {"filled", "switch", "radio"}) {
        QAccessibleInterface *a = iface(name);
        ASSERT_NE(a, nullptr);
        const QStringList actions = a->actionInterface()->actionNames();
        EXPECT_EQ(actions.first(), QAccessibleActionInterface::pressAction())
            << name << ": " << actions.join(u',').toStdString();
        EXPECT_EQ(actions.count(QAccessibleActionInterface::pressAction()), 1) << name;
    }
    // A radio's first action chooses it, as a click does.
    QAccessibleInterface *radio = iface("radio");
    radio->actionInterface()->doAction(radio->actionInterface()->actionNames().first());
    EXPECT_EQ(view->rootObject()->property("chosen").toInt(), 1);
}

// WCAG's contrast of two opaque colours.
double contrast(QColor a, QColor b) {
    const auto lum = [](QColor c) {
        const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// An option of a dialog with the keyboard on it stands out from the row
// around it and from the dialog at 3:1 or more, in both themes, and its mark
// is not cut off by the dialog's edges.
TEST_F(AccessibilityTest, TheFocusedOptionOfADialogShowsAtThreeToOne) {
    load(R"(
import QtQuick
import Pelko
Rectangle {
    objectName: "root"
    width: 400
    height: 200
    color: Theme.scheme.surfaceContainerHigh
    Column {
        y: 20
        width: 400
        ListItem { objectName: "first"; width: 400; title: "Rule"; tapAction: function () {} }
        ListItem { objectName: "second"; width: 400; title: "Global"; tapAction: function () {} }
    }
}
)");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance().setDark(dark);
        QQuickItem *row = find("second")->findChild<QQuickItem *>(S("listItemArea"));
        ASSERT_NE(row, nullptr);
        row->forceActiveFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage picture = view->grabWindow();
        const QPointF origin = row->mapToScene(QPointF(0, 0));
        const int y = int(origin.y() + row->height() / 2);
        const QColor dialog = picture.pixelColor(int(origin.x() + row->width() / 2), int(origin.y()) - 30);
        const QColor inside = picture.pixelColor(int(origin.x() + row->width() - 8), y);
        // The ring's columns at the start and the end edge: both drawn.
        for (const int x : {int(origin.x()) + 2, int(origin.x() + row->width()) - 3}) {
            const QColor ring = picture.pixelColor(x, y);
            EXPECT_GE(contrast(ring, inside), 3.0)
                << x << " " << ring.name().toStdString() << " on " << inside.name().toStdString();
            EXPECT_GE(contrast(ring, dialog), 3.0)
                << x << " " << ring.name().toStdString() << " on " << dialog.name().toStdString();
        }
    }
    Theme::instance().setDark(false);
}

}  // namespace
