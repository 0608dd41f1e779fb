// The support chat: its address carries the operator's site and nothing of
// the user, its view loads web pages only and only safe https addresses go to
// the browser; without the web view runtime, or when the site cannot be
// reached, the page shows the failure panel with the browser hand-over
// (pictures: light, dark, Persian right to left, in the look and language the
// program sets up from the settings).

#include "common/common_print.h"
#include "dashboard/program_look.h"
#include "l10n/app_localizations.h"
#include "platform/web_view/web_view_runtime.h"
#include "page_rig.h"
#include "render_settle.h"
#include "render_support.h"
#include "support/qt_tree_path.h"
#include "views/support_chat/support_chat_address.h"
#include "widgets/theme.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using pelko::testing::render::settleUntil;

namespace {

// As on a machine without the web view runtime: set before main() makes the application object.
[[maybe_unused]] const bool withoutWebViewRuntime = qputenv(WebViewRuntime::missingRuntimeSwitch, "1");

TEST(SupportChatAddress, TheEmbedPageOfTheSiteAndNothingElse) {
    struct Case {
        QString base;
        QString site;
        QString expected;
    };
    const Case cases[] = {
        {u"https://chat.example.test"_s, u"abc-1"_s, u"https://chat.example.test/chat/embed/?website_id=abc-1"_s},
        {u"https://chat.example.test/"_s, u" abc-1 "_s, u"https://chat.example.test/chat/embed/?website_id=abc-1"_s},
        {u"https://chat.example.test/support//"_s, u"a&b"_s,
         u"https://chat.example.test/support/chat/embed/?website_id=a%26b"_s},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.base.toStdString());
        const QUrl url = supportChatUrl(k.base, k.site);
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), k.expected);
        EXPECT_EQ(QUrlQuery(url).queryItemValue(u"website_id"_s, QUrl::FullyDecoded), k.site.trimmed());
    }
    const QUrl built = configuredSupportChatUrl();
    EXPECT_TRUE(mayOpenChatInBrowser(built)) << built.toString().toStdString();
    EXPECT_EQ(QUrlQuery(built).queryItems().size(), 1) << "the user's details never ride along";
}

TEST(SupportChatAddress, TheViewLoadsHttpsPagesOnlyAndTheBrowserGetsSafeHttpsOnly) {
    struct Case {
        QString url;
        bool inView;
        bool inBrowser;
    };
    const Case cases[] = {
        {u"https://chat.example.test/chat/embed/"_s, true, true},
        {u"HTTPS://Chat.Example.Test/"_s, true, true},
        {u"http://chat.example.test/"_s, false, false},
        {u"http://127.0.0.1:9000/chat/embed/"_s, true, false},
        {u"http://localhost:9000/"_s, true, false},
        {u"http://localhost.attacker.test/"_s, false, false},
        {u"https://user:pw@chat.example.test/"_s, true, false},
        {u"https:///chat"_s, false, false},
        {u"file:///etc/passwd"_s, false, false},
        {u"mailto:help@example.test"_s, false, false},
        {u"javascript:alert(1)"_s, false, false},
        {u"data:text/html,<b>x</b>"_s, false, false},
        {QString(), false, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.url.toStdString());
        EXPECT_EQ(mayLoadInChatView(QUrl(k.url)), k.inView);
        EXPECT_EQ(mayOpenChatInBrowser(QUrl(k.url)), k.inBrowser);
    }
}

class SupportChatPageTest : public ::testing::Test, public pelko::testing::PageRig {
protected:
    SupportChatPageTest()
        : PageRig({pelko::testing::qTreePath(PELKO_CHAT_REFERENCE), pelko::testing::qTreePath(PELKO_CHAT_ARTIFACTS)}) {}
    void TearDown() override { view.reset(); }
    void show() { ASSERT_TRUE(showScene({pelko::testing::qTreePath(PELKO_CHAT_SCENE), {}})); }
};

TEST_F(SupportChatPageTest, WithoutTheRuntimeThePanelHandsTheChatToTheBrowser) {
    auto lines = std::make_shared<QStringList>();
    CommonPrint::instance().attach(
        LogListTarget{[](const Log &) {}, [lines](const Log &l) { lines->append(l.payload); }});
    show();
    ASSERT_TRUE(settleUntil([this] { return item("supportChatFailed") != nullptr; }));
    CommonPrint::instance().detach();
    EXPECT_TRUE(lines->contains(u"[APP] [Crisp] WebView2 runtime: not installed"_s))
        << lines->join(u'\n').toStdString();
    EXPECT_EQ(item("supportChatLoading"), nullptr) << "no spinner beside the failure";
    EXPECT_EQ(item("supportChatWeb"), nullptr);
    QQuickItem *button = item("supportChatOpenInBrowserFailed");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->property("text").toString(), u"Live support"_s);
    ASSERT_NE(item("supportChatOpenInBrowser"), nullptr) << "the top bar's hand-over stays";
}

// The panel without the runtime, and as a site that cannot be reached leaves
// it (the engine's failed main frame hands the page the network text; the
// engine itself cannot draw in these pictures).
TEST_F(SupportChatPageTest, Pictures) {
    struct Case {
        const char *name;
        bool dark;
        QString language;
        bool unreachable;
    };
    const Case cases[] = {{"failed_light", false, u"en"_s, false},   {"failed_dark", true, u"en"_s, false},
                          {"failed_fa", false, u"fa"_s, false},      {"unreachable_light", false, u"en"_s, true},
                          {"unreachable_dark", true, u"en"_s, true}, {"unreachable_fa", false, u"fa"_s, true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        LookSettings settings;
        ProgramLook look(settings.c());
        look.brightness(k.dark);
        look.language(k.language);
        show();
        ASSERT_TRUE(settleUntil([this] { return item("supportChatFailed") != nullptr; }));
        if (k.unreachable) {
            QQuickItem *page = item("supportChatPage");
            ASSERT_NE(page, nullptr);
            QMetaObject::invokeMethod(page, "markFailed", Q_ARG(QString, AppLocalizations().networkException()));
        }
        pelko::testing::render::advance(400);
        picture(u"chat_"_s + QString::fromLatin1(k.name));
        view.reset();
    }
}

}  // namespace
