// The hotkey page opened from the settings list: the recorder reads physical
// keys, stores only a whole unused combination, and a stored binding is
// grabbed at once; while the recorder is open no global hotkey is held.

#include "settings_rig.h"

#include "dashboard/pictures.h"
#include "views/hotkey/hotkey_model.h"
#include "support/accessible_tree.h"
#include "views/settings/settings_services.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// X keycodes (kernel code plus 8) of the keys the tests press.
constexpr quint32 kXCtrlLeft = 37;
constexpr quint32 kXShiftLeft = 50;
constexpr quint32 kXK = 45;
constexpr qint64 kShiftUsage = 0x000700E1;

struct HotKeyRig : SettingsRig {
    HotKeyRig() {
        shell.shell->attach(f.ctl(), [](const QList<ConnectivityKind> &) {});
        EXPECT_NE(openRow(u"hotkeys"_s, u"hotKeyView"_s), nullptr);
    }
    ~HotKeyRig() {
        // The shell lets go of its hotkeys before the rig goes.
        shell.shell->detach();
        wait([&] { return shell.hotkeyService->pending == 0; });
    }
    QString rowText(int row) {
        QQuickItem *item = anywhere(u"hotKeyRow_"_s + QString::number(row));
        return item ? item->property("subtitle").toString() : u"(no row)"_s;
    }
    // Keys go to whatever holds the keyboard, as the window system delivers them.
    void key(QEvent::Type type, int qtKey, quint32 keycode, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(type, qtKey, modifiers, keycode, 0, 0);
        QCoreApplication::sendEvent(&view, &event);
    }
    void record(int row) {
        click(anywhere(u"hotKeyRow_"_s + QString::number(row)));
        EXPECT_TRUE(wait([&] { return anywhere(u"hotKeyRecorder"_s) != nullptr; }));
        arrive();
    }
    void pressCtrlShift() {
        key(QEvent::KeyPress, Qt::Key_Control, kXCtrlLeft);
        key(QEvent::KeyPress, Qt::Key_Shift, kXShiftLeft, Qt::ControlModifier);
        key(QEvent::KeyRelease, Qt::Key_Shift, kXShiftLeft, Qt::ControlModifier | Qt::ShiftModifier);
        key(QEvent::KeyRelease, Qt::Key_Control, kXCtrlLeft, Qt::ControlModifier);
    }
    void press(const QString &button) {
        click(anywhere(button));
        EXPECT_TRUE(wait([&] { return anywhere(u"hotKeyRecorder"_s) == nullptr; }));
    }
    // The tip shown after a refused confirm, dismissed; "" when none showed.
    QString tip() {
        if (!wait([&] { return anywhere(u"hotKeyTipText"_s) != nullptr; }, 1500)) return {};
        const QString text = anywhere(u"hotKeyTipText"_s)->property("text").toString();
        arrive();
        click(anywhere(u"tipConfirmButton"_s));
        EXPECT_TRUE(wait([&] { return anywhere(u"hotKeyTip"_s) == nullptr; }));
        return text;
    }
    QList<HotKeyAction> stored() { return *f.c().config.hotKeyActionsProvider.value(); }
    bool grabbed(qint64 key) {
        for (const auto &h : shell.hotkeyService->held)
            if (h.hotKey.key == key) return true;
        return false;
    }
};

}  // namespace

TEST(HotKeyView, ARecordedCombinationIsStoredAndGrabbedAtOnce) {
    HotKeyRig s;
    EXPECT_EQ(s.rowText(0), u"No HotKey"_s);
    s.record(0);
    EXPECT_NE(s.anywhere(u"pressKeyboardText"_s), nullptr);
    // Control held, then Shift: Shift is the key, control its modifier.
    s.pressCtrlShift();
    EXPECT_TRUE(s.wait([&] { return s.anywhere(u"hotKeyKeyBox"_s) != nullptr; }));
    EXPECT_EQ(s.anywhere(u"hotKeyKeyBox"_s)->property("label").toString(), u"SHIFT"_s);
    s.press(u"confirmButton"_s);
    EXPECT_EQ(s.tip(), QString());
    EXPECT_EQ(s.stored(),
              (QList<HotKeyAction>{HotKeyAction{HotAction::start, kShiftUsage, {KeyboardModifier::control}}}));
    EXPECT_TRUE(s.wait([&] { return s.rowText(0) == u"CTRL+SHIFT"_s; }));
    EXPECT_TRUE(s.wait([&] { return s.grabbed(kShiftUsage); }));
    ASSERT_EQ(s.shell.hotkeyService->held.size(), 1);
    EXPECT_EQ(s.shell.hotkeyService->held[0].hotKey.modifiers, QList<KeyboardModifier>{KeyboardModifier::control});
}

// A screen reader hears the keys: in the recorder as they are pressed, on the
// row once stored. Every key is recorded, Tab and Escape too, so the keyboard
// leaves the keys for Confirm once a combination is let go.
TEST(HotKeyView, TheKeysAreHeardAndAKeyboardUserGetsOutOfTheRecorder) {
    namespace a11y = pelko::testing::a11y;
    a11y::activate();
    HotKeyRig s;
    s.record(0);
    const auto nameOf = [&](const QString &objectName) {
        const QList<a11y::Node> nodes = a11y::tree(s.view);
        const a11y::Node *n = a11y::byObjectName(nodes, objectName);
        return n ? n->name : u"<missing>"_s;
    };
    EXPECT_EQ(nameOf(u"hotKeyKeys"_s), u"Please press the keyboard."_s);
    EXPECT_EQ(s.view.activeFocusItem()->objectName(), u"hotKeyKeys"_s);
    s.key(QEvent::KeyPress, Qt::Key_Control, kXCtrlLeft);
    s.key(QEvent::KeyPress, Qt::Key_K, kXK, Qt::ControlModifier);
    s.key(QEvent::KeyRelease, Qt::Key_K, kXK, Qt::ControlModifier);
    EXPECT_EQ(nameOf(u"hotKeyKeys"_s), u"CTRL+K"_s);
    EXPECT_EQ(s.view.activeFocusItem()->objectName(), u"hotKeyKeys"_s) << "Control is still held";
    s.key(QEvent::KeyRelease, Qt::Key_Control, kXCtrlLeft, Qt::ControlModifier);
    ASSERT_NE(s.view.activeFocusItem(), nullptr);
    EXPECT_EQ(s.view.activeFocusItem()->objectName(), u"confirmButton"_s);
    QTest::keyClick(&s.view, Qt::Key_Space);
    EXPECT_TRUE(s.wait([&] { return s.anywhere(u"hotKeyRecorder"_s) == nullptr; }));
    EXPECT_EQ(s.tip(), QString());
    EXPECT_TRUE(s.wait([&] {
        const QList<a11y::Node> nodes = a11y::tree(s.view);
        return a11y::byRoleAndName(nodes, QAccessible::Button, u", CTRL+K"_s) != nullptr;
    })) << a11y::describe(a11y::tree(s.view));
}

// Control already down when the recorder opens: no press of it reaches the
// dialog, yet a Shift press records CTRL+SHIFT.
TEST(HotKeyView, AModifierHeldWhenTheRecorderOpensCounts) {
    HotKeyRig s;
    s.screens->settings().hotkeys()->seedHeld({qint64(0x000700E0)});
    s.record(2);
    s.key(QEvent::KeyPress, Qt::Key_Shift, kXShiftLeft, Qt::ControlModifier);
    EXPECT_TRUE(s.wait([&] { return s.anywhere(u"hotKeyKeyBox"_s) != nullptr; }));
    s.press(u"confirmButton"_s);
    EXPECT_EQ(s.tip(), QString());
    EXPECT_TRUE(s.wait([&] { return s.rowText(2) == u"CTRL+SHIFT"_s; }));
}

TEST(HotKeyView, ARefusedCombinationStoresNothingAndTheHotkeysComeBack) {
    HotKeyRig s;
    s.f.c().config.hotKeyActionsProvider.set(makeShared<QList<HotKeyAction>>(
        QList<HotKeyAction>{HotKeyAction{HotAction::start, kShiftUsage, {KeyboardModifier::control}}}));
    EXPECT_TRUE(s.wait([&] { return s.grabbed(kShiftUsage); }));
    const QList<HotKeyAction> before = s.stored();
    struct Case {
        const char *what;
        int row;
        bool ctrlShift;  // else K alone
        QString tip;
    };
    const Case cases[] = {
        {"a key without a modifier", 1, false, u"Please enter the correct hotkey"_s},
        {"another action's combination", 1, true, u"Hotkey conflict"_s},
        {"the action's own combination", 0, true, u"Hotkey conflict"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s.record(c.row);
        // Recording: nothing is grabbed, so the keys reach the recorder.
        EXPECT_TRUE(s.wait([&] { return s.shell.hotkeyService->held.isEmpty(); }));
        if (c.ctrlShift) {
            s.pressCtrlShift();
        } else {
            s.key(QEvent::KeyPress, Qt::Key_K, kXK);
            s.key(QEvent::KeyRelease, Qt::Key_K, kXK);
        }
        s.press(u"confirmButton"_s);
        EXPECT_EQ(s.tip(), c.tip);
        EXPECT_EQ(s.stored(), before);
        EXPECT_TRUE(s.wait([&] { return s.grabbed(kShiftUsage); }));
    }
    // Tapping outside the recorder stores nothing either.
    s.record(1);
    s.pressCtrlShift();
    QTest::mouseClick(&s.view, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(s.wait([&] { return s.anywhere(u"hotKeyRecorder"_s) == nullptr; }));
    EXPECT_EQ(s.stored(), before);
    EXPECT_TRUE(s.wait([&] { return s.grabbed(kShiftUsage); }));
}

TEST(HotKeyView, RemoveUnbindsTheAction) {
    HotKeyRig s;
    s.f.c().config.hotKeyActionsProvider.set(makeShared<QList<HotKeyAction>>(
        QList<HotKeyAction>{HotKeyAction{HotAction::start, kShiftUsage, {KeyboardModifier::control}}}));
    EXPECT_TRUE(s.wait([&] { return s.rowText(0) == u"CTRL+SHIFT"_s; }));
    s.record(0);
    s.press(u"removeButton"_s);
    EXPECT_TRUE(s.wait([&] { return s.rowText(0) == u"No HotKey"_s; }));
    EXPECT_EQ(s.stored(), (QList<HotKeyAction>{HotKeyAction{HotAction::start, std::nullopt, {}}}));
    EXPECT_TRUE(s.wait([&] { return s.shell.hotkeyService->pending == 0 && s.shell.hotkeyService->held.isEmpty(); }));
}

TEST(HotKeyView, Pictures) {
    PELKO_PICTURES_ONLY();
    const auto bind = [](SettingsRig &s) {
        s.f.c().config.hotKeyActionsProvider.set(makeShared<QList<HotKeyAction>>(QList<HotKeyAction>{
            HotKeyAction{HotAction::start, 0x0007000E, {KeyboardModifier::alt, KeyboardModifier::control}}}));
    };
    for (const bool dark : {false, true}) {
        SettingsRig s;
        s.useBrightness(dark);
        bind(s);
        ASSERT_NE(s.openRow(u"hotkeys"_s, u"hotKeyView"_s), nullptr);
        dashboard_pictures::check(s.view, u"hotkeys"_s);
        s.click(s.anywhere(u"hotKeyRow_0"_s));
        ASSERT_TRUE(s.wait([&] { return s.anywhere(u"hotKeyRecorder"_s) != nullptr; }));
        s.arrive();
        dashboard_pictures::check(s.view, u"hotkeys_recorder"_s);
    }
    {
        dashboard_pictures::Language persian(u"fa"_s);
        SettingsRig s;
        s.useBrightness(false);
        bind(s);
        ASSERT_NE(s.openRow(u"hotkeys"_s, u"hotKeyView"_s), nullptr);
        dashboard_pictures::check(s.view, u"hotkeys_fa"_s);
    }
    SettingsRig s;
    s.useBrightness(false);
    bind(s);
    s.useTextScale(1.4);
    ASSERT_NE(s.openRow(u"hotkeys"_s, u"hotKeyView"_s), nullptr);
    dashboard_pictures::check(s.view, u"hotkeys_scale140"_s);
}
