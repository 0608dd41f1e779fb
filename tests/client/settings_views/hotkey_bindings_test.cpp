// The hotkey page's rules: how a binding reads, what a press records from the
// keys held, when a recorded binding may be stored, and the X keycodes the
// recorder reads keys by.

#include "views/hotkey/hotkey_bindings.h"

#include "platform/desktop/linux/x11_keycodes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using KM = KeyboardModifier;

namespace {

constexpr qint64 usage(int id) { return 0x00070000 | id; }
constexpr qint64 kK = usage(0x0E);
constexpr qint64 kA = usage(0x04);
constexpr qint64 kCtrlLeft = usage(0xE0);
constexpr qint64 kShiftLeft = usage(0xE1);
constexpr qint64 kShiftRight = usage(0xE5);
constexpr qint64 kAltRight = usage(0xE6);
constexpr qint64 kCapsLock = usage(0x39);

HotKeyAction binding(HotAction action, std::optional<qint64> key, EnumSet<KM> modifiers) {
    return HotKeyAction{action, key, std::move(modifiers)};
}

}  // namespace

TEST(HotKeyBindings, TheTextListsModifiersInTheirOrderThenTheKey) {
    struct Case {
        HotKeyAction binding;
        QString text;
    };
    const Case cases[] = {
        {binding(HotAction::start, std::nullopt, {}), u"No HotKey"_s},
        // Modifiers without a key still read as unbound.
        {binding(HotAction::start, std::nullopt, {KM::control}), u"No HotKey"_s},
        {binding(HotAction::start, kK, {KM::control, KM::alt}), u"ALT CTRL+K"_s},
        {binding(HotAction::view, kShiftLeft, {KM::control}), u"CTRL+SHIFT"_s},
        {binding(HotAction::mode, kA, {KM::shift, KM::meta, KM::fn, KM::capsLock}), u"CAPSLOCK FN WIN SHIFT+A"_s},
        // A stored key without modifiers shows as itself.
        {binding(HotAction::tun, kK, {}), u"K"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(hotkey_bindings::bindingText(c.binding, u"No HotKey"_s), c.text);
    }
}

TEST(HotKeyBindings, APressRecordsItsKeyAndTheOtherHeldModifiers) {
    struct Case {
        const char *what;
        QSet<qint64> held;  // the pressed key included, as the recorder tracks it
        qint64 key;
        EnumSet<KM> modifiers;
    };
    const Case cases[] = {
        {"a letter alone", {kK}, kK, {}},
        {"control held, then K", {kCtrlLeft, kK}, kK, {KM::control}},
        {"control held, then shift: shift is the key", {kCtrlLeft, kShiftLeft}, kShiftLeft, {KM::control}},
        {"the right shift held with the left one pressed", {kShiftRight, kShiftLeft}, kShiftLeft, {}},
        {"the right alt counts as alt", {kAltRight, kA}, kA, {KM::alt}},
        {"caps lock held", {kCapsLock, kA}, kA, {KM::capsLock}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HotKeyAction recorded = hotkey_bindings::recordPress(HotAction::proxy, c.held, c.key);
        EXPECT_EQ(recorded.action, HotAction::proxy);
        EXPECT_EQ(recorded.key, c.key);
        EXPECT_EQ(recorded.modifiers, c.modifiers);
    }
}

TEST(HotKeyBindings, OnlyAWholeUnusedCombinationIsStored) {
    using V = hotkey_bindings::Verdict;
    const QList<HotKeyAction> stored{binding(HotAction::start, kK, {KM::alt, KM::control}),
                                     binding(HotAction::view, std::nullopt, {})};
    struct Case {
        const char *what;
        HotKeyAction pending;
        V verdict;
    };
    const Case cases[] = {
        {"no key", binding(HotAction::view, std::nullopt, {KM::control}), V::incomplete},
        {"no modifier", binding(HotAction::view, kA, {}), V::incomplete},
        {"another action's combination, modifiers pressed the other way round",
         binding(HotAction::view, kK, {KM::control, KM::alt}), V::conflict},
        {"the action's own unchanged combination", binding(HotAction::start, kK, {KM::alt, KM::control}), V::conflict},
        {"same key, other modifiers", binding(HotAction::view, kK, {KM::control}), V::store},
        {"a new combination", binding(HotAction::mode, kA, {KM::shift}), V::store},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hotkey_bindings::judge(stored, c.pending), c.verdict);
    }
}

TEST(HotKeyBindings, StoringReplacesTheActionsEntryOrAppendsOne) {
    const QList<HotKeyAction> stored{binding(HotAction::view, kA, {KM::control}),
                                     binding(HotAction::start, kK, {KM::alt})};
    const HotKeyAction start = binding(HotAction::start, kA, {KM::shift});
    EXPECT_EQ(hotkey_bindings::withBinding(stored, start),
              (QList<HotKeyAction>{binding(HotAction::view, kA, {KM::control}), start}));
    // Removing a binding that was never set appends an unbound entry.
    const HotKeyAction unbound = binding(HotAction::tun, std::nullopt, {});
    EXPECT_EQ(hotkey_bindings::withBinding(stored, unbound), (QList<HotKeyAction>{stored[0], stored[1], unbound}));
}

TEST(HotKeyBindings, XKeycodesNameTheirKeysUsage) {
    struct Case {
        quint32 keycode;
        std::optional<qint64> usage;
    };
    // Kernel code plus 8: K is 37, left control 29, left shift 42, F1 59.
    const Case cases[] = {{45, kK},          {37, kCtrlLeft},   {50, kShiftLeft},
                          {67, usage(0x3A)}, {0, std::nullopt}, {255, std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keycode);
        EXPECT_EQ(X11Keycodes::toUsage(c.keycode), c.usage);
        if (c.usage) {
            EXPECT_EQ(X11Keycodes::fromUsage(*c.usage), std::optional<quint8>(quint8(c.keycode)));
        }
    }
}
