#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The program's one web profile: every embedded web view uses it, so a sign-in
// made on one page (the payment site, the support chat) is there on the
// others and survives a restart. QML reaches it as WebViewProfile.profile.
// It is the web engine's own QML type made through QML, so the engine's
// libraries come into the process with the first page that needs a view,
// not with the program's start.
class WebViewProfile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // A WebEngineProfile; none without the runtime.
    Q_PROPERTY(QObject *profile READ profile CONSTANT)
    // The web engine's version; empty without the runtime, which the pages
    // take as "not installed".
    Q_PROPERTY(QString runtimeVersion READ runtimeVersion CONSTANT)
    // The runtime is there but the engine cannot start in this process
    // (WebViewRuntime::startRefused): the pages show their failure panel.
    Q_PROPERTY(bool startRefused READ startRefused CONSTANT)

public:
    static constexpr const char *storageName = "PelkoClient";

    // Made on first use through `engine` (any engine: the profile outlives it),
    // owned by the application object; none while no application object
    // exists, when the runtime counts as missing or when the web engine's QML
    // module does not load (logged).
    [[nodiscard]] static QObject *shared(QQmlEngine &engine);

    // The version of the engine that makes the shared profile, empty when
    // there is none.
    [[nodiscard]] static QString runtimeVersion(QQmlEngine &engine);

    // Whether this process has made the profile, and so has the web engine
    // loaded.
    [[nodiscard]] static bool made();

    explicit WebViewProfile(QQmlEngine &engine);

    static WebViewProfile *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] QObject *profile() const;
    [[nodiscard]] QString runtimeVersion() const;
    [[nodiscard]] static bool startRefused();

private:
    QQmlEngine &_engine;
};
