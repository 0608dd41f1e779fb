#include "platform/web_view/web_view_profile.h"
#include "platform/web_view/web_view_runtime.h"
#include "support/temp_home.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qquickwebengineprofile.h>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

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

class ScopedSwitch {
public:
    ScopedSwitch() { qputenv(WebViewRuntime::missingRuntimeSwitch, "1"); }
    ~ScopedSwitch() { qunsetenv(WebViewRuntime::missingRuntimeSwitch); }
    ScopedSwitch(const ScopedSwitch &) = delete;
    ScopedSwitch &operator=(const ScopedSwitch &) = delete;
};

// First in the file: once made, the shared profile stays for the process.
TEST(WebViewSetup, MissingRuntimeSwitchLeavesNoProfile) {
    const ScopedSwitch missing;
    EXPECT_FALSE(WebViewRuntime::available());
    EXPECT_TRUE(WebViewRuntime::version().isEmpty());
    EXPECT_EQ(WebViewProfile::shared(), nullptr);
    QQmlEngine engine;
    EXPECT_EQ(profileSeenBy(engine), nullptr);
}

TEST(WebViewSetup, EveryViewSharesOnePersistentNamedProfile) {
    ASSERT_TRUE(WebViewRuntime::available());
    EXPECT_FALSE(WebViewRuntime::version().isEmpty());
    QQmlEngine first;
    QQmlEngine second;
    QObject *seenFirst = profileSeenBy(first);
    ASSERT_NE(seenFirst, nullptr);
    EXPECT_EQ(seenFirst, profileSeenBy(second));
    EXPECT_EQ(seenFirst, WebViewProfile::shared());

    QQuickWebEngineProfile *profile = WebViewProfile::shared();
    EXPECT_FALSE(profile->isOffTheRecord());
    EXPECT_EQ(profile->storageName(), QString::fromLatin1(WebViewProfile::storageName));
    EXPECT_TRUE(profile->persistentStoragePath().startsWith(QDir::homePath()))
        << profile->persistentStoragePath().toStdString();
    EXPECT_EQ(profile->persistentCookiesPolicy(), QQuickWebEngineProfile::AllowPersistentCookies);
}

}  // namespace

int main(int argc, char **argv) {
    // The engine refuses to start its sandbox as root; only tests switch it off.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const pelko::testing::TempHome home;
    WebViewRuntime::prepareBeforeApplication();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
