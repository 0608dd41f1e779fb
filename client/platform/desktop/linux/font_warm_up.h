#pragma once

// The first text a window lays out pays for the whole font database: the
// system's font configuration is read, every installed font registered and the
// interface font's fallbacks sorted, 30-55 ms here (far more on a busy
// machine), shared by every thread and guarded by the database's own lock. A
// worker does it while the UI thread makes the state and the services; what
// would show a text before it is done (the splash's brand) waits for `ready`
// instead of holding the first frame on that lock.

#include <QCoroTask>
#include <QObject>

class FontWarmUp final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FontWarmUp)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    // Ready once `filling` ends (however it ends: a text made then fills what
    // is missing itself).
    explicit FontWarmUp(QCoro::Task<> filling, QObject *parent = nullptr);

    [[nodiscard]] bool ready() const { return _ready; }

Q_SIGNALS:
    void readyChanged();

private:
    void markReady();

    bool _ready = false;
};

// Fills the font database and loads the interface font on a worker; needs the
// application object and starts at once.
QCoro::Task<> fillFontDatabaseInWorker();
