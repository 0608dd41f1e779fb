#pragma once

// The hidden gate's state: seven quick taps open the pass-phrase prompt (each
// within 5 s of the one before), taps while it is open count for nothing, and
// the prompt's outcome unlocks or turns the gate away. The entry is checked
// against the digest and forgotten.

#include "views/secret_gate/secret_tap_series.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SecretGateModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The accepted pass phrase's digest; this build's by default.
    Q_PROPERTY(QString digest READ digest WRITE setDigest NOTIFY digestChanged)
    Q_PROPERTY(bool promptOpen READ promptOpen NOTIFY promptOpenChanged)

public:
    explicit SecretGateModel(QObject *parent = nullptr);
    ~SecretGateModel() override;

    [[nodiscard]] const QString &digest() const { return _digest; }
    void setDigest(const QString &digest);
    [[nodiscard]] bool promptOpen() const { return _promptOpen; }

    // A tap on the guarded content; true when it opens the prompt.
    Q_INVOKABLE bool tap();
    // Whether `entry` is the pass phrase.
    Q_INVOKABLE bool check(const QString &entry) const;
    // The prompt closed: with a match the gate unlocks, else it is turned
    // away (also when it was dismissed).
    Q_INVOKABLE void promptClosed(bool matched);

Q_SIGNALS:
    void digestChanged();
    void promptOpenChanged();
    void unlocked();
    void rejected();

private:
    QString _digest;
    SecretTapSeries _taps;
    bool _promptOpen = false;
};
