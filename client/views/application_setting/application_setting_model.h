#pragma once

// The application page's eight switches over the application settings. A
// switch only writes its field; the application core reacts to each at once
// (run at login after its debounce, the engine's log stream, a pending
// automatic start) or reads it when it matters (exit, start-up, node checks).

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class StateContainer;

class ApplicationSettingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings services")
    Q_DISABLE_COPY_MOVE(ApplicationSettingModel)
    // The rows in their order, by their title's message key.
    Q_PROPERTY(QStringList names READ names CONSTANT)
    // Each row's switch, in the same order.
    Q_PROPERTY(QVariantList values READ values NOTIFY valuesChanged)

public:
    explicit ApplicationSettingModel(StateContainer &container, QObject *parent = nullptr);

    [[nodiscard]] static QStringList names();
    [[nodiscard]] QVariantList values() const;

    // Stores `value` in the row's field; nothing else changes.
    Q_INVOKABLE void set(int row, bool value);

Q_SIGNALS:
    void valuesChanged();

private:
    StateContainer &_container;
};
