#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <QtWebEngineQuick/qquickwebengineprofile.h>

class QQmlEngine;
class QJSEngine;

// The program's one web profile: every embedded web view uses it, so a sign-in
// made on one page (the payment site, the support chat) is there on the
// others and survives a restart. QML reaches it as WebViewProfile.profile.
// The engine's profile type as QML knows it, so the tools see what
// WebViewProfile.profile is.
struct WebEngineProfileForeign {
    Q_GADGET
    QML_FOREIGN(QQuickWebEngineProfile)
    QML_ANONYMOUS
};

class WebViewProfile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickWebEngineProfile *profile READ profile CONSTANT)
    Q_PROPERTY(bool runtimeAvailable READ runtimeAvailable CONSTANT)
    Q_PROPERTY(QString runtimeVersion READ runtimeVersion CONSTANT)

public:
    static constexpr const char *storageName = "PelkoClient";

    // Made on first use, owned by the application object; none while no
    // application object exists or the runtime is missing.
    [[nodiscard]] static QQuickWebEngineProfile *shared();

    explicit WebViewProfile(QObject *parent = nullptr) : QObject(parent) {}

    static WebViewProfile *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] QQuickWebEngineProfile *profile() const;
    [[nodiscard]] static bool runtimeAvailable();
    [[nodiscard]] static QString runtimeVersion();
};
