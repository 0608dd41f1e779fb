#include "web_view_profile.h"

#include "common/app_path.h"
#include "web_view_runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>
#include <QPointer>

#include <memory>

QQuickWebEngineProfile *WebViewProfile::shared() {
    static QPointer<QQuickWebEngineProfile> profile;
    if (profile) return profile;
    QCoreApplication *application = QCoreApplication::instance();
    if (application == nullptr || !WebViewRuntime::available()) return nullptr;
    // A child of the application object: it outlives every view, which the
    // engine needs, and ends with the program.
    auto made = std::make_unique<QQuickWebEngineProfile>();
    made->setParent(application);
    profile = made.release();
    profile->setStorageName(QString::fromLatin1(storageName));
    profile->setOffTheRecord(false);
    profile->setPersistentStoragePath(QDir(AppPath::instance().homeDirPath()).filePath(QStringLiteral("web")));
    profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::AllowPersistentCookies);
    // The chat's background warm-up is only worth anything with a cache on disk.
    profile->setHttpCacheType(QQuickWebEngineProfile::DiskHttpCache);
    return profile;
}

WebViewProfile *WebViewProfile::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine) {
    Q_UNUSED(jsEngine)
    // One facade per engine, owned by it; the profile behind it is shared.
    return std::make_unique<WebViewProfile>(qmlEngine).release();
}

QQuickWebEngineProfile *WebViewProfile::profile() const { return shared(); }

bool WebViewProfile::runtimeAvailable() { return WebViewRuntime::available(); }

QString WebViewProfile::runtimeVersion() { return WebViewRuntime::version(); }
