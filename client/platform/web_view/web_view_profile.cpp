#include "web_view_profile.h"

#include "common/app_path.h"
#include "common/common_print.h"
#include "web_storage_holders.h"
#include "web_view_runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

void logProfile(const QString &line) { CommonPrint::instance().log(u"[WebView] "_s + line, LogLevel::warning); }

// An enumerated property set by its key, so no value of the engine's enums is
// written down here.
bool setByKey(QObject &object, const char *property, const char *key) {
    const QMetaObject *meta = object.metaObject();
    const QMetaProperty target = meta->property(meta->indexOfProperty(property));
    bool known = false;
    const int value = target.isEnumType() ? target.enumerator().keyToValue(key, &known) : -1;
    return known && target.write(&object, value);
}

bool setUp(QObject &profile) {
    // Order matters: a profile leaves memory-only storage only once it has a name.
    bool written = profile.setProperty("storageName", QString::fromLatin1(WebViewProfile::storageName));
    written = profile.setProperty("offTheRecord", false) && written;
    const QDir home(AppPath::instance().homeDirPath());
    written = profile.setProperty("persistentStoragePath", home.filePath(u"web"_s)) && written;
    // In the home too, not the user's cache folder: clearing the client's data
    // clears its web cache with it.
    written = profile.setProperty("cachePath", home.filePath(u"web-cache"_s)) && written;
    written = setByKey(profile, "persistentCookiesPolicy", "AllowPersistentCookies") && written;
    // The chat's background warm-up is only worth anything with a cache on disk.
    return setByKey(profile, "httpCacheType", "DiskHttpCache") && written;
}

QObject *make(QQmlEngine &engine) {
    QQmlComponent component(&engine);
    component.setData("import QtWebEngine\nWebEngineProfile {}", QUrl(u"qrc:/pelko/web_view_profile.qml"_s));
    if (!component.isReady()) {
        logProfile(u"no web engine: "_s + component.errorString().trimmed());
        return nullptr;
    }
    std::unique_ptr<QObject> made(component.create());
    if (!made) {
        logProfile(u"the web profile was not made: "_s + component.errorString().trimmed());
        return nullptr;
    }
    if (!setUp(*made)) logProfile(u"the web profile refused part of its set-up"_s);
    // Owned by the application object: it outlives every view and every
    // engine (the one that made it may go first), which the web engine needs.
    QQmlEngine::setObjectOwnership(made.get(), QQmlEngine::CppOwnership);
    made->setParent(QCoreApplication::instance());
    return made.release();
}

}  // namespace

namespace {

QPointer<QObject> &sharedProfile() {
    static QPointer<QObject> profile;
    return profile;
}

}  // namespace

bool WebViewProfile::made() { return !sharedProfile().isNull(); }

QObject *WebViewProfile::shared(QQmlEngine &engine) {
    QPointer<QObject> &profile = sharedProfile();
    if (profile) return profile;
    if (QCoreApplication::instance() == nullptr || !WebViewRuntime::mayStart()) return nullptr;
    WebStorageHolders::endAll();
    profile = make(engine);
    return profile;
}

QString WebViewProfile::runtimeVersion(QQmlEngine &engine) {
    const QObject *profile = shared(engine);
    if (profile == nullptr) return {};
    // The engine names its own version in the user agent it gives pages.
    const QString agent = profile->property("httpUserAgent").toString();
    static const QRegularExpression version(u"Chrome/([0-9.]+)"_s);
    const QRegularExpressionMatch found = version.match(agent);
    return found.hasMatch() ? found.captured(1) : agent;
}

WebViewProfile::WebViewProfile(QQmlEngine &engine) : QObject(&engine), _engine(engine) {}

WebViewProfile *WebViewProfile::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine) {
    Q_UNUSED(jsEngine)
    // One facade per engine, owned by it; the profile behind it is shared.
    return std::make_unique<WebViewProfile>(*qmlEngine).release();
}

QObject *WebViewProfile::profile() const { return shared(_engine); }

QString WebViewProfile::runtimeVersion() const { return runtimeVersion(_engine); }

bool WebViewProfile::startRefused() { return WebViewRuntime::startRefused(); }
