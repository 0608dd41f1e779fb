// The web view's set-up: one persistent profile for every engine, none when
// the runtime counts as missing or when the engine could not start here (as
// root with its sandbox on, where it would end the whole process), and the web
// engine's libraries kept out of the process until the first profile is made
// (the program does not link them).

#include "web_view_test_main.h"
#include "common/app_path.h"
#include "common/store_purchase/payment_watch.h"
#include "l10n/app_localizations.h"
#include "platform/web_view/web_view_profile.h"
#include "platform/web_view/web_view_runtime.h"
#include "support/fake_clock.h"
#include "views/store/payment_page_model.h"
#include "views/support_chat/chat_cache_warm_up.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <QCoroTask>

#include <memory>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;

namespace {

QObject *profileSeenBy(QQmlEngine &engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Pelko.App\nQtObject { property var profile: WebViewProfile.profile }", {});
    std::unique_ptr<QObject> probe(component.create());
    EXPECT_TRUE(probe) << component.errorString().toStdString();
    if (!probe) return nullptr;
    return probe->property("profile").value<QObject *>();
}

bool webEngineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// The name of an enumerated property's value.
QByteArray keyOf(const QObject &object, const char *property) {
    const QMetaProperty meta = object.metaObject()->property(object.metaObject()->indexOfProperty(property));
    return meta.enumerator().valueToKey(object.property(property).toInt());
}

class ScopedSwitch {
public:
    ScopedSwitch() { qputenv(WebViewRuntime::missingRuntimeSwitch, "1"); }
    ~ScopedSwitch() { qunsetenv(WebViewRuntime::missingRuntimeSwitch); }
    ScopedSwitch(const ScopedSwitch &) = delete;
    ScopedSwitch &operator=(const ScopedSwitch &) = delete;
};

TEST(WebViewSetup, TheSandboxStopsTheEngineOnlyForRootAndOnlyWhileOn) {
    using WebViewRuntime::StartConditions;
    const struct {
        const char *name;
        StartConditions conditions;
        bool blocked;
    } cases[] = {
        {"a user", {false, {}, {}, {}}, false},
        {"root", {true, {}, {}, {}}, true},
        {"root, sandbox variable 1", {true, "1", {}, {}}, false},
        {"root, sandbox variable 0", {true, "0", {}, {}}, true},
        {"root, --no-sandbox among the engine's flags", {true, {}, "--disable-gpu --no-sandbox", {}}, false},
        {"root, a flag that only looks like it", {true, {}, "--no-sandboxing", {}}, true},
        {"root, --no-sandbox on the command line",
         {true, {}, {}, {QStringLiteral("PelkoClient"), QStringLiteral("--no-sandbox")}},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WebViewRuntime::sandboxBlocksStart(c.conditions), c.blocked);
    }
}

// Before any profile is made: run as root with the sandbox on, nothing makes
// the engine (which would end the process), the chat's warm-up gives up, and
// the payment page shows that the view could not start.
TEST(WebViewSetup, AsRootWithTheSandboxOnNoEngineStartsAndThePagesSayWhy) {
    if (!WebViewRuntime::currentStartConditions().root) GTEST_SKIP() << "the sandbox only stops root";
    const QByteArray sandboxSwitch = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    EXPECT_TRUE(WebViewRuntime::startRefused());
    EXPECT_FALSE(WebViewRuntime::mayStart());
    QQmlEngine engine;
    EXPECT_EQ(WebViewProfile::shared(engine), nullptr);
    EXPECT_EQ(profileSeenBy(engine), nullptr);
    EXPECT_FALSE(QCoro::waitFor(warmUpChatCache(QUrl(QStringLiteral("https://chat.example.test/")))));

    pelko::testing::FakeClock clock;
    OrderCheck check = [](QString) -> QCoro::Task<GwOutcome<Json>> { co_return GwOutcome<Json>::success(Json()); };
    ShopCheckout checkout;
    checkout.paymentUrl = QStringLiteral("https://pay.example.test/pay");
    PaymentPageModel model({QStringLiteral("T1"), checkout}, check, clock);
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}});
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Pelko/App/PaymentWebView.qml")));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    EXPECT_TRUE(view.rootObject()->property("failed").toBool());
    EXPECT_EQ(view.rootObject()->property("failure").toString(), AppLocalizations().webViewStartFailed());
    EXPECT_FALSE(webEngineMapped());
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandboxSwitch);
}

// Before the profile is made: once made, the shared profile stays for the process.
TEST(WebViewSetup, MissingRuntimeSwitchLeavesNoProfile) {
    const ScopedSwitch missing;
    EXPECT_FALSE(WebViewRuntime::available());
    QQmlEngine engine;
    EXPECT_TRUE(WebViewProfile::runtimeVersion(engine).isEmpty());
    EXPECT_EQ(WebViewProfile::shared(engine), nullptr);
    EXPECT_EQ(profileSeenBy(engine), nullptr);
    EXPECT_FALSE(webEngineMapped());
}

TEST(WebViewSetup, EveryViewSharesOnePersistentNamedProfileMadeOnFirstUse) {
    ASSERT_TRUE(WebViewRuntime::available());
    EXPECT_FALSE(webEngineMapped()) << "the web engine came with the program, before any view needed it";
    QObject *seenFirst = nullptr;
    {
        // The engine that makes the profile goes before the others use it.
        QQmlEngine first;
        seenFirst = profileSeenBy(first);
    }
    ASSERT_NE(seenFirst, nullptr);
    EXPECT_TRUE(webEngineMapped());
    QQmlEngine second;
    EXPECT_EQ(seenFirst, profileSeenBy(second));
    EXPECT_EQ(seenFirst, WebViewProfile::shared(second));
    const QString version = WebViewProfile::runtimeVersion(second);
    EXPECT_FALSE(version.isEmpty());
    EXPECT_FALSE(version.contains(QLatin1Char(' '))) << version.toStdString();

    const QObject &profile = *seenFirst;
    EXPECT_FALSE(profile.property("offTheRecord").toBool());
    EXPECT_EQ(profile.property("storageName").toString(), QString::fromLatin1(WebViewProfile::storageName));
    EXPECT_TRUE(profile.property("persistentStoragePath").toString().startsWith(QDir::homePath()))
        << profile.property("persistentStoragePath").toString().toStdString();
    // The cache lies in the client's home, which clearing the client's data empties.
    EXPECT_EQ(profile.property("cachePath").toString(),
              QDir(AppPath::instance().homeDirPath()).filePath(u"web-cache"_s));
    EXPECT_EQ(keyOf(profile, "persistentCookiesPolicy"), "AllowPersistentCookies");
    EXPECT_EQ(keyOf(profile, "httpCacheType"), "DiskHttpCache");
}

}  // namespace

int main(int argc, char **argv) { return runWebViewTests(argc, argv, WebViewTestRenderer::program); }
