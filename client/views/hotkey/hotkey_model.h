#pragma once

// The hotkey page's five rows and its recorder. The recorder follows the
// physical keys itself: it is seeded with the modifiers held when it opens,
// then every press and release of the dialog moves its set of held keys, so a
// binding names keys, not the characters the layout gives them. While it
// records, the global hotkeys are suspended.

#include "models/config/hot_key_action.h"

#include "l10n/app_localizations.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class StateContainer;

class HotKeyModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings services")
    Q_DISABLE_COPY_MOVE(HotKeyModel)
    // Each action's name and binding text, in the order of the actions.
    Q_PROPERTY(QStringList titles READ titles NOTIFY changed)
    Q_PROPERTY(QStringList texts READ texts NOTIFY changed)
    // The binding being recorded: its modifiers' labels and its key's label
    // ("" while there is no key).
    Q_PROPERTY(QStringList pendingModifiers READ pendingModifiers NOTIFY pendingChanged)
    Q_PROPERTY(QString pendingKey READ pendingKey NOTIFY pendingChanged)
    // The binding being recorded as one text ("CTRL+K"), "" while there is no key.
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY pendingChanged)
    // Whether any key the recorder saw go down is still held.
    Q_PROPERTY(bool holding READ holding NOTIFY pendingChanged)

public:
    // `suspendHotKeys` (may be empty) holds the global hotkeys off while recording.
    HotKeyModel(StateContainer &container, std::function<void(bool)> suspendHotKeys, QObject *parent = nullptr);
    ~HotKeyModel() override;

    [[nodiscard]] QStringList titles() const;
    [[nodiscard]] QStringList texts() const;
    [[nodiscard]] QStringList pendingModifiers() const;
    [[nodiscard]] QString pendingKey() const;
    [[nodiscard]] QString pendingText() const;
    [[nodiscard]] bool holding() const { return !_held.isEmpty(); }

    // Starts recording for the row's action, from its stored binding and the
    // modifiers held now.
    Q_INVOKABLE void beginRecording(int row);
    // A key event of the recorder, by the X keycode of its physical key.
    Q_INVOKABLE void press(quint32 keycode);
    Q_INVOKABLE void release(quint32 keycode);
    // Stores the recorded binding; the message to show when it cannot be
    // stored, "" when it was.
    Q_INVOKABLE QString confirm();
    // Stores the action as unbound.
    Q_INVOKABLE void remove();
    Q_INVOKABLE void endRecording();

    // Sets the keys held when the recording begins (by default the modifiers
    // the window system reports).
    void seedHeld(QSet<qint64> held);

Q_SIGNALS:
    void changed();
    void pendingChanged();

private:
    [[nodiscard]] QList<HotKeyAction> stored() const;
    void store(const HotKeyAction &binding);

    StateContainer &_container;
    std::function<void(bool)> _suspendHotKeys;
    AppLocalizations _texts;  // tells when the language changes
    std::optional<HotKeyAction> _pending;
    QSet<qint64> _held;
    std::optional<QSet<qint64>> _seed;
};
