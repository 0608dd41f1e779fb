/*
 * Pure functions over hotkey bindings, holding no state. A press becomes a binding in recordPress,
 * judge decides whether it may be stored, and withBinding gives the list to store.
 */
#include "views/hotkey/hotkey_bindings.h"

#include "common/desktop_hooks/keyboard.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace hotkey_bindings {

namespace {

// Puts the key's id under the keyboard usage page: 0xE0 becomes 0x000700E0.
constexpr qint64 usage(int id) { return 0x00070000 | id; }

}  // namespace

// The left key comes first where there are two. Callers take the first entry unchecked, so each
// modifier needs a case with at least one key.
QList<qint64> modifierKeys(KeyboardModifier modifier) {
    switch (modifier) {
    case KeyboardModifier::alt:
        return {usage(0xE2), usage(0xE6)};
    case KeyboardModifier::capsLock:
        return {usage(0x39)};
    case KeyboardModifier::control:
        return {usage(0xE0), usage(0xE4)};
    case KeyboardModifier::fn:
        return {KeyboardKeyExt::kFn};
    case KeyboardModifier::meta:
        return {usage(0xE3), usage(0xE7)};
    case KeyboardModifier::shift:
        return {usage(0xE1), usage(0xE5)};
    }
    return {};
}

QString modifierLabel(KeyboardModifier modifier) { return KeyboardKeyExt::label(modifierKeys(modifier).constFirst()); }

QString bindingText(const HotKeyAction &binding, const QString &unbound) {
    if (!binding.key) return unbound;
    QStringList labels;
    for (const KeyboardModifier m : binding.modifiers.values()) labels.push_back(modifierLabel(m));
    const QString key = KeyboardKeyExt::label(*binding.key);
    return labels.isEmpty() ? key : labels.join(u' ') + u'+' + key;
}

HotKeyAction recordPress(HotAction action, const QSet<qint64> &held, qint64 key) {
    HotKeyAction binding{action, key, {}};
    for (const KeyboardModifier m : pelko::enumValues<KeyboardModifier>()) {
        const QList<qint64> keys = modifierKeys(m);
        // Skips the modifier for both its sides: pressing 0xE0 while 0xE4 is held records no
        // control.
        if (keys.contains(key)) continue;
        for (const qint64 k : keys)
            if (held.contains(k)) {
                binding.modifiers.insert(m);
                break;
            }
    }
    return binding;
}

// Unbound entries never conflict, because `pending.key` is known to be set by the time the lists
// are compared. The action is not compared, so an action's own unchanged binding also counts as a
// conflict.
Verdict judge(const QList<HotKeyAction> &stored, const HotKeyAction &pending) {
    if (!pending.key || pending.modifiers.isEmpty()) return Verdict::incomplete;
    for (const HotKeyAction &entry : stored)
        if (entry.key == pending.key && entry.modifiers == pending.modifiers) return Verdict::conflict;
    return Verdict::store;
}

// `stored` is a copy, so the caller's list stays as it was.
QList<HotKeyAction> withBinding(QList<HotKeyAction> stored, const HotKeyAction &binding) {
    for (HotKeyAction &entry : stored)
        if (entry.action == binding.action) {
            entry = binding;
            return stored;
        }
    stored.push_back(binding);
    return stored;
}

}  // namespace hotkey_bindings
