#pragma once

// What the about page reads and stores: the client's version, the automatic
// update check and the switch into developer mode. Each write replaces only
// its own field of the application settings.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class StateContainer;

class AboutModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings services")
    Q_DISABLE_COPY_MOVE(AboutModel)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool autoCheckUpdate READ autoCheckUpdate NOTIFY autoCheckUpdateChanged)

public:
    explicit AboutModel(StateContainer &container, QObject *parent = nullptr);

    [[nodiscard]] static QString version();
    [[nodiscard]] bool autoCheckUpdate() const;

    Q_INVOKABLE void setAutoCheckUpdate(bool on);
    // Stores developer mode on; also when it is on already.
    Q_INVOKABLE void enableDeveloperMode();

Q_SIGNALS:
    void autoCheckUpdateChanged();

private:
    StateContainer &_container;
};
