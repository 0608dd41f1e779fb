#pragma once

// What the hotkey page decides about a binding: how it reads, what a key
// press records, and whether a recorded binding may be stored.

#include "models/config/hot_key_action.h"

#include <QList>
#include <QSet>
#include <QString>

namespace hotkey_bindings {

// The physical keys (USB HID usages) that count as the modifier, the one
// whose label stands for the modifier first.
[[nodiscard]] QList<qint64> modifierKeys(KeyboardModifier modifier);
[[nodiscard]] QString modifierLabel(KeyboardModifier modifier);

// "ALT CTRL+K": the modifiers' labels in the set's order, "+" and the key;
// `unbound` when the binding has no key.
[[nodiscard]] QString bindingText(const HotKeyAction &binding, const QString &unbound);

// A press of `key` while the keys in `held` are down: the key is the pressed
// one whatever it is, the modifiers those with a held key other than it.
[[nodiscard]] HotKeyAction recordPress(HotAction action, const QSet<qint64> &held, qint64 key);

enum class Verdict {
    incomplete,  // no key or no modifier
    conflict,    // the same combination is stored already, for any action
    store,
};
[[nodiscard]] Verdict judge(const QList<HotKeyAction> &stored, const HotKeyAction &pending);

// `stored` with the action's entry replaced by `binding`, or with it appended.
[[nodiscard]] QList<HotKeyAction> withBinding(QList<HotKeyAction> stored, const HotKeyAction &binding);

}  // namespace hotkey_bindings
