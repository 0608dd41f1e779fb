#pragma once

// What the developer page switches and starts: developer mode itself, a burst
// of test lines in the in-memory log, a forced crash of the engine, clearing
// all data (then the client ends) and pruning files nothing refers to.

#include "common/log.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class DeveloperActions;
class StateContainer;

class DeveloperModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings services")
    Q_DISABLE_COPY_MOVE(DeveloperModel)
    Q_PROPERTY(bool developerMode READ developerMode NOTIFY developerModeChanged)

public:
    // `actions` (the engine's crash, clearing, pruning) outlive the model.
    DeveloperModel(StateContainer &state, DeveloperActions &actions, QObject *parent = nullptr);

    [[nodiscard]] bool developerMode() const;
    // Replaces only its own field of the settings.
    Q_INVOKABLE void setDeveloperMode(bool on);
    // 1,000 lines numbered 0 to 999, in the in-memory log only.
    Q_INVOKABLE void logsTest();
    // Asks the engine to crash.
    Q_INVOKABLE void crashCore();
    // Removes everything the client keeps for the user (see removeUserFiles),
    // then exits.
    Q_INVOKABLE void clearData();
    // Deletes stray profile, provider and script files; a failure is logged.
    Q_INVOKABLE void pruneCache();

    // The logs test's lines: info, stamped now, "[i]" and a random text.
    [[nodiscard]] static QList<Log> testLines(int count);

Q_SIGNALS:
    void developerModeChanged();

private:
    StateContainer &_state;
    DeveloperActions &_actions;
};
