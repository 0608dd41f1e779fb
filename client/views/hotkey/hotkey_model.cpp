/*
 * Feeds the hotkey page from the stored bindings and runs the recorder behind its dialog.
 * beginRecording fills `_pending`, which marks a recording as under way; presses rebuild it, and
 * confirm or remove ends the recording before writing to the config provider. Stored changes reach
 * QML through changed(), recorder changes through pendingChanged().
 */
#include "views/hotkey/hotkey_model.h"

#include "views/hotkey/hotkey_bindings.h"

#include "common/desktop_hooks/keyboard.h"
#include "l10n/intl/intl_lookup.h"
#include "platform/desktop/linux/x11_keycodes.h"
#include "providers/derived/view_logic.h"
#include "providers/state_container.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

// The action's name: its catalogue key is "action_" and the action.
QString actionTitle(HotAction action) {
    // Indexed by the enum's position, so the order must match HotAction and a new action needs an
    // entry here.
    static const char *const english[] = {"Start/Stop", "Show/Hide", "Switch mode", "System proxy", "TUN"};
    return l10n::messageForKey(QString::fromLatin1(english[pelko::enumIndex(action)]),
                               u"action_"_s + pelko::enumName(action));
}

// The left key of each modifier the window system reports held.
QSet<qint64> heldModifiers() {
    const Qt::KeyboardModifiers now = QGuiApplication::queryKeyboardModifiers();
    QSet<qint64> held;
    const std::pair<Qt::KeyboardModifier, KeyboardModifier> pairs[] = {{Qt::AltModifier, KeyboardModifier::alt},
                                                                       {Qt::ControlModifier, KeyboardModifier::control},
                                                                       {Qt::MetaModifier, KeyboardModifier::meta},
                                                                       {Qt::ShiftModifier, KeyboardModifier::shift}};
    // Qt's flags do not tell left from right, so the left key stands for either.
    for (const auto &[qt, ours] : pairs)
        if (now.testFlag(qt)) held.insert(hotkey_bindings::modifierKeys(ours).constFirst());
    return held;
}

}  // namespace

HotKeyModel::HotKeyModel(StateContainer &container, std::function<void(bool)> suspendHotKeys, QObject *parent)
    : QObject(parent), _container(container), _suspendHotKeys(std::move(suspendHotKeys)) {
    container.config.hotKeyActionsProvider.listen(this, [this](const auto &, const auto &) { Q_EMIT changed(); });
    // Titles, texts and labels are built on each read, so a language change only has to make QML
    // read them again.
    connect(&_texts, &AppLocalizations::languageChanged, this, [this] {
        Q_EMIT changed();
        Q_EMIT pendingChanged();
    });
}

HotKeyModel::~HotKeyModel() {
    // A model destroyed in mid-recording must still give the global hotkeys back.
    if (_pending && _suspendHotKeys) _suspendHotKeys(false);
}

QList<HotKeyAction> HotKeyModel::stored() const { return *_container.config.hotKeyActionsProvider.value(); }

QStringList HotKeyModel::titles() const {
    QStringList out;
    for (const HotAction a : pelko::enumValues<HotAction>()) out.push_back(actionTitle(a));
    return out;
}

QStringList HotKeyModel::texts() const {
    const QList<HotKeyAction> list = stored();
    QStringList out;
    for (const HotAction a : pelko::enumValues<HotAction>())
        out.push_back(hotkey_bindings::bindingText(ViewLogic::hotKeyActionFor(list, a), _texts.noHotKey()));
    return out;
}

QStringList HotKeyModel::pendingModifiers() const {
    QStringList out;
    if (!_pending || !_pending->key) return out;
    for (const KeyboardModifier m : _pending->modifiers.values()) out.push_back(hotkey_bindings::modifierLabel(m));
    return out;
}

QString HotKeyModel::pendingKey() const {
    return _pending && _pending->key ? KeyboardKeyExt::label(*_pending->key) : QString();
}

QString HotKeyModel::pendingText() const {
    return _pending && _pending->key ? hotkey_bindings::bindingText(*_pending, QString()) : QString();
}

void HotKeyModel::seedHeld(QSet<qint64> held) { _seed = std::move(held); }

void HotKeyModel::beginRecording(int row) {
    const QList<HotAction> actions = pelko::enumValues<HotAction>();
    // A row outside the actions is ignored, leaving any current recording as it is.
    if (row < 0 || row >= actions.size()) return;
    _pending = ViewLogic::hotKeyActionFor(stored(), actions.at(row));
    // A seed stays set and serves every later recording too.
    _held = _seed ? *_seed : heldModifiers();
    if (_suspendHotKeys) _suspendHotKeys(true);
    Q_EMIT pendingChanged();
}

void HotKeyModel::press(quint32 keycode) {
    if (!_pending) return;
    const std::optional<qint64> key = X11Keycodes::toUsage(keycode);
    if (!key) return;
    _held.insert(*key);
    // The binding is rebuilt from the held keys at each press, so nothing of the earlier one but
    // its action survives. Control then K gives first control alone as the key, then K with
    // control as its modifier.
    _pending = hotkey_bindings::recordPress(_pending->action, _held, *key);
    Q_EMIT pendingChanged();
}

// Only the held set shrinks; `_pending` keeps the last press, so the combination is still there to
// confirm after the keys are let go.
void HotKeyModel::release(quint32 keycode) {
    const std::optional<qint64> key = X11Keycodes::toUsage(keycode);
    if (key && _held.remove(*key)) Q_EMIT pendingChanged();
}

QString HotKeyModel::confirm() {
    if (!_pending) return {};
    // Copied first, because endRecording clears `_pending`. The recording ends even when the
    // binding is then refused, so another try needs beginRecording again.
    const HotKeyAction pending = *_pending;
    endRecording();
    switch (hotkey_bindings::judge(stored(), pending)) {
    case hotkey_bindings::Verdict::incomplete:
        return _texts.inputCorrectHotkey();
    case hotkey_bindings::Verdict::conflict:
        return _texts.hotkeyConflict();
    case hotkey_bindings::Verdict::store:
        break;
    }
    store(pending);
    return {};
}

void HotKeyModel::remove() {
    if (!_pending) return;
    const HotAction action = _pending->action;
    endRecording();
    // An entry without a key replaces the old one, so the action stays in the list as unbound.
    store(HotKeyAction{action, std::nullopt, {}});
}

// Can be called with no recording under way: the suspension is lifted only if `_pending` was set,
// while the signal is sent regardless.
void HotKeyModel::endRecording() {
    if (_pending && _suspendHotKeys) _suspendHotKeys(false);
    _pending.reset();
    _held.clear();
    Q_EMIT pendingChanged();
}

void HotKeyModel::store(const HotKeyAction &binding) {
    // Sets a new list instead of editing the shared one. changed() is not emitted here; it comes
    // from the listener made in the constructor.
    _container.config.hotKeyActionsProvider.set(
        makeShared<QList<HotKeyAction>>(hotkey_bindings::withBinding(stored(), binding)));
}
