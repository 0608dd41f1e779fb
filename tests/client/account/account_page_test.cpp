// The account page, the detail page it opens and the devices page, over a
// scripted account: the log-out confirmation, the guest's sign-in without
// one, the device sign-out's dialog, and pictures
// (light, dark, Persian right to left) compared with reference/.

#include "app/container_fixture.h"
#include "l10n/app_localizations.h"
#include "l10n/toolkit_localizations.h"
#include "page_rig.h"
#include "render_settle.h"
#include "render_support.h"
#include "support/accessible_tree.h"
#include "support/event_loop.h"
#include "support/quiet_account.h"
#include "views/account/account_backend.h"
#include "views/account/account_screen_model.h"
#include "views/account/account_services.h"
#include "widgets/theme.h"
#include "support/qt_tree_path.h"
#include "support/quick_heard.h"
#include "support/quick_look.h"
#include "widgets/control_state_accessible.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <functional>

// Statically linked QML plugins are registered through this macro; without it the scenes' imports
// of these modules would not resolve.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using pelko::testing::render::settleUntil;

namespace {

// A qint64, so that products such as 10240 * kMiB (10737418240) are computed in 64 bits and do not
// overflow an int.
constexpr qint64 kMiB = 1024 * 1024;

// An account with fixed answers that counts its sign-outs.
class ScriptedBackend final : public pelko::testing::QuietAccount {
public:
    // Reads the field at each call, so a test can turn the account into a guest between two show()
    // calls.
    [[nodiscard]] bool isGuestSession() const override { return guest; }
    // Like the other answers here it awaits nothing, so the task has finished by the time the
    // caller gets it and no network or timer is involved.
    QCoro::Task<Json> userInfo() override { co_return Json{{"data", info}}; }
    // Counts and does nothing else: when a test finds the token cleared after a sign-out, the code
    // under test cleared it, not this fake.
    QCoro::Task<> signOut() override {
        ++signOuts;
        co_return;
    }
    // Upload and download come to 2900 of 10240 MiB, about 28.3 percent.
    QCoro::Task<GwOutcome<std::optional<Json>>> usage() override {
        co_return GwOutcome<std::optional<Json>>::success(Json{{"upload", 700 * kMiB},
                                                               {"download", 2200 * kMiB},
                                                               {"total", 10240 * kMiB},
                                                               {"expired_at", "2027-03-07 09:05:00"},
                                                               {"updated_at", "2026-12-15 21:40:12"}});
    }
    QCoro::Task<std::optional<Json>> trafficResetStatus() override {
        co_return Json{{"status", "rejected"}, {"review_note", "Used up twice this month"}, {"reason", "cooldown"}};
    }
    // The order decides the row names the tests use: "a" is deviceRow_0, "b" deviceRow_1 and "c"
    // deviceRow_2. The entries grow poorer on purpose of coverage: the first has every field, the
    // second has markup in its name and an empty address, the third has no name or address at all.
    QCoro::Task<GwOutcome<std::vector<Json>>> listDevices() override {
        co_return GwOutcome<std::vector<Json>>::success(
            {Json{{"install_id", "a"},
                  {"device_name", "Ann's desktop"},
                  {"platform", "linux"},
                  {"last_seen_at", "2026-12-15 21:02"},
                  {"ip", "203.0.113.7"},
                  {"geo", "Tallinn, EE"},
                  {"current", true}},
             Json{{"install_id", "b"},
                  {"device_name", "<b>Phone</b>"},
                  {"platform", "android"},
                  {"last_seen_at", "2026-12-01 08:15"},
                  {"ip", ""}},
             Json{{"install_id", "c"}, {"platform", "windows"}, {"last_seen_at", "2026-11-20 18:02"}}});
    }
    // Takes the id by value, so the coroutine owns its copy. The device stays in what
    // listDevices() answers; tests look at `revoked` instead.
    QCoro::Task<GwOutcome<bool>> revokeDevice(QString id) override {
        revoked.push_back(id);
        co_return GwOutcome<bool>::success(true);
    }

    // The fields from here on are the script: tests set `guest` and read the two records of what
    // was asked of the account.
    bool guest = false;
    int signOuts = 0;
    QStringList revoked;
    Json info = Json{{"email", "ann@example.test"},
                     {"plan_id", 1},
                     {"plan_id_known", false},
                     {"u", 300 * kMiB},
                     {"d", 650 * kMiB},
                     {"transfer_enable", 1024 * kMiB},
                     {"expired_at", 1767225600}};  // a fixed instant gone by: the pictures do not age
};

// PageRig is a base, so it is built before the fakes below and destroyed after them; the
// destructor has to make up for that.
class AccountPageTest : public ::testing::Test, public pelko::testing::PageRig {
protected:
    AccountPageTest()
        : PageRig(
              {pelko::testing::qTreePath(PELKO_ACCOUNT_REFERENCE), pelko::testing::qTreePath(PELKO_ACCOUNT_ARTIFACTS)}),
          services(backend, container.c()) {
        // Gives the session a token to begin with, so that a test can see the log-out take it
        // away.
        container.c().app.authTokenProvider.set(u"token"_s);
    }
    // The view goes first, while `services` is still alive for its bindings. Theme and language
    // belong to the whole process, so they are put back to light and English for the next test.
    ~AccountPageTest() override {
        view.reset();
        Theme::instance().setDark(false);
        language(u"en"_s);
    }

    // Loads the app's and the toolkit's texts together, so one page never mixes languages. A
    // setting that cannot be parsed fails the test and leaves the former language in place.
    static void language(const QString &setting) {
        const auto locale = Locale::fromSettingText(setting);
        ASSERT_TRUE(locale);
        AppLocalizations::load(*locale);
        ToolkitLocalizations::load(*locale);
    }
    // Opens `page` in a new window each time, so a test may call it again to switch pages or
    // looks; item pointers from before are then stale. Its ASSERTs end this helper, not the test
    // that called it.
    void show(const QString &page = u"AccountView.qml"_s, const char *ready = "accountView") {
        ASSERT_TRUE(showScene({pelko::testing::qTreePath(PELKO_ACCOUNT_SCENE),
                               {{u"services"_s, QVariant::fromValue(&services)}, {u"page"_s, page}}}));
        // Both conditions are needed: the page's root item can be visible while the model is still
        // loading its figures.
        ASSERT_TRUE(settleUntil([&] { return item(ready) && !services.screen()->loading(); }));
        pelko::testing::render::advance(400);
    }

    // The order matters: `services` is built from the two members above it and is destroyed before
    // them.
    ContainerFixture container;
    ScriptedBackend backend;
    AccountServices services;
};

// One test covers three passes over the same backend, so the sign-out count runs on: 0 after the
// cancelled dialog, 1 after the confirmed one, 2 after the guest's press.
TEST_F(AccountPageTest, LogOutAsksFirstAndAGuestSignsInWithoutAsking) {
    show();
    ASSERT_NE(item("accountLogout"), nullptr);
    EXPECT_EQ(item("accountSignIn"), nullptr);

    // Cancelled: nothing happens.
    click("accountLogout");
    ASSERT_TRUE(settleUntil([this] { return item("cancelButton") != nullptr; }));
    click("cancelButton");
    // Waits for the dialog to be gone before the next press on the page, so the second round opens
    // a dialog of its own.
    ASSERT_TRUE(settleUntil([this] { return item("cancelButton") == nullptr; }));
    EXPECT_EQ(backend.signOuts, 0);
    EXPECT_TRUE(container.c().app.authTokenProvider.value().has_value());

    // Confirmed: signed out, and the cells the root view watches are cleared.
    click("accountLogout");
    ASSERT_TRUE(settleUntil([this] { return item("confirmButton") != nullptr; }));
    click("confirmButton");
    // The checks after this wait no further: once the sign-out has been counted, both cells must
    // already be empty.
    ASSERT_TRUE(settleUntil([this] { return backend.signOuts == 1; }));
    EXPECT_FALSE(container.c().app.authTokenProvider.value().has_value());
    EXPECT_FALSE(container.c().app.userInfoProvider.value().has_value());

    // A guest: the last action signs in, at once.
    backend.guest = true;
    // The confirmed log-out cleared the token. It is set again so that the new page has a session,
    // which the flag above makes a guest's.
    container.c().app.authTokenProvider.set(u"token"_s);
    show();
    ASSERT_NE(item("accountSignIn"), nullptr);
    EXPECT_EQ(item("accountLogout"), nullptr);
    click("accountSignIn");
    // The guest's button goes through the backend's signOut() too, hence the count of 2. No
    // confirmation was answered on the way.
    ASSERT_TRUE(settleUntil([this] { return backend.signOuts == 2; }));
    EXPECT_EQ(item("cancelButton"), nullptr);
}

// A screen reader hears each figure with what it is: the plan, expiry, days
// left and usage are texts of the tree, labelled, not bare pictures of text.
TEST_F(AccountPageTest, TheFiguresAreReadWithTheirLabels) {
    namespace a11y = pelko::testing::a11y;
    // Switched on before the page loads, so its items are created with accessibility active.
    a11y::activate();
    show();
    const QList<a11y::Node> nodes = a11y::tree(*view);
    // The expected values are read from the model, not written out: the test proves that they
    // reach the tree under the right label, whatever they are.
    const auto model = services.screen();
    struct Case {
        const char *item;
        QString label, value;
    };
    // The usage summary is listed twice because its one node must carry both the amounts and the
    // percentage.
    const Case cases[] = {
        {"accountPlan", u"Current plan"_s, model->planText()},
        {"accountExpiry", u"Expires"_s, model->expireText()},
        {"accountDays", u"Days left"_s, model->daysText()},
        {"accountUsageSummary", u"Traffic usage"_s, model->usageText()},
        {"accountUsageSummary", u"Traffic usage"_s, model->ratioText()},
        {"accountUpload", u"Upload"_s, model->uploadText()},
        {"accountDownload", u"Download"_s, model->downloadText()},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.item);
        // Every string contains the empty one, so without this an unfilled figure would pass the
        // contains() check below.
        ASSERT_FALSE(k.value.isEmpty());
        const a11y::Node *node = a11y::byObjectName(nodes, QString::fromLatin1(k.item));
        ASSERT_NE(node, nullptr) << a11y::describe(nodes);
        EXPECT_EQ(node->role, QAccessible::StaticText);
        EXPECT_TRUE(node->name.startsWith(k.label)) << node->name.toStdString();
        EXPECT_TRUE(node->name.contains(k.value)) << node->name.toStdString();
    }
}

TEST_F(AccountPageTest, ADeviceIsSignedOutOnlyAfterTheDialogSaysSo) {
    show(u"DeviceManagementView.qml"_s, "deviceManagementView");
    // Row 2 is the last of the three devices, so once it shows the list is complete.
    ASSERT_TRUE(settleUntil([this] { return item("deviceRow_2") != nullptr; }));
    click("deviceRow_1SignOut");
    ASSERT_TRUE(settleUntil([this] { return item("deviceRevokeDialog") != nullptr; }));
    // The device's name holds tags, and the text must carry them as they were typed.
    EXPECT_EQ(item("deviceRevokeText")->property("text").toString(),
              u"\"<b>Phone</b>\" will be signed out and must log in again to use."_s);
    click("deviceRevokeCancel");
    ASSERT_TRUE(settleUntil([this] { return item("deviceRevokeDialog") == nullptr; }));
    EXPECT_TRUE(backend.revoked.isEmpty());

    click("deviceRow_1SignOut");
    ASSERT_TRUE(settleUntil([this] { return item("deviceRevokeConfirm") != nullptr; }));
    click("deviceRevokeConfirm");
    ASSERT_TRUE(settleUntil([this] { return !backend.revoked.isEmpty(); }));
    // Compares the whole list, so a second request, or one for another device, fails as well as a
    // missing one.
    EXPECT_EQ(backend.revoked, QStringList{u"b"_s});
}

// What the account page, its data details and the devices page show is what
// a screen reader hears, in English and in Persian: the device names,
// addresses and badge, the reset status and the figures were drawn only.
TEST_F(AccountPageTest, EveryTextOfTheAccountPagesIsHeard) {
    pelko::testing::a11y::activate();
    for (const QString &setting : {u"en"_s, u"fa"_s}) {
        SCOPED_TRACE(setting.toStdString());
        language(setting);
        // Reads `view` when called, not when made, so after the second show() it inspects the new
        // window.
        const auto expectHeard = [this](const char *page) {
            const QStringList unheard = pelko::testing::quick::unheardTexts(*view->contentItem());
            EXPECT_TRUE(unheard.isEmpty()) << page << "\n" << unheard.join(u'\n').toStdString();
        };
        show();
        // show() waits for the screen model alone; the reset status is waited for by its item, or
        // its text might be missed.
        ASSERT_TRUE(settleUntil([this] { return item("trafficResetStatus") != nullptr; }));
        pelko::testing::render::advance(400);
        expectHeard("account");
        click("accountDetails");
        ASSERT_TRUE(settleUntil([this] { return item("trafficDetailFigures") != nullptr; }));
        // Whole frames are stepped, so 600 ms becomes 38 frames, 608 ms, for the details page to
        // finish coming in.
        pelko::testing::render::advance(600);
        expectHeard("data details");
        show(u"DeviceManagementView.qml"_s, "deviceManagementView");
        ASSERT_TRUE(settleUntil([this] { return item("deviceRow_2") != nullptr; }));
        pelko::testing::render::advance(400);
        expectHeard("devices");
        // Each sign-out says whose.
        const QList<pelko::testing::a11y::Node> nodes = pelko::testing::a11y::tree(*view);
        // The name comes from the device record and is not translated, so the same check holds in
        // Persian.
        const pelko::testing::a11y::Node *signOut = pelko::testing::a11y::byObjectName(nodes, u"deviceRow_0SignOut"_s);
        ASSERT_NE(signOut, nullptr);
        EXPECT_TRUE(signOut->name.contains(u"Ann's desktop"_s)) << signOut->name.toStdString();
    }
}

// The account page, its data details, the devices page and the dialogs they
// open (sign out, a device's sign-out), in English and Persian, light and
// dark: every text shown is heard, what the tree reports as showing is drawn
// where it says, and each control's ring stands out once Tab reaches it.
TEST_F(AccountPageTest, EveryPageAndDialogIsHeardShownTrulyAndRingedInEachLook) {
    pelko::testing::a11y::activate();
    ControlStateAccessible::install();
    // The animation clock stands still unless stepped, so lookFaults() is given a way to move it:
    // 300 ms becomes 19 frames, 304 ms.
    const auto expectLook = [this](QQuickItem &part, const char *what) {
        SCOPED_TRACE(what);
        const QStringList faults =
            pelko::testing::quick::lookFaults(*view, part, [] { pelko::testing::render::advance(300); });
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    };
    // The dialog is closed without an answer, so nothing is signed out and the page behind it can
    // be used for the next step. A dialog that never opens or closes is reported under `what`, and
    // the test continues.
    const auto lookAtDialog = [&](const char *opener, const char *what) {
        click(opener);
        EXPECT_TRUE(lookAtOnlyDialog("accountDialogs", [&](QQuickItem &d) { expectLook(d, what); })) << what;
    };
    // Three looks: English light, English dark and Persian light. Language and theme are set
    // before show(), so each window is built in its look from the start.
    for (const pelko::testing::PageLook &k : pelko::testing::kPageLooks) {
        SCOPED_TRACE(k.language.toStdString() + (k.dark ? " dark" : " light"));
        language(k.language);
        Theme::instance().setDark(k.dark);
        show();
        ASSERT_TRUE(settleUntil([this] { return item("trafficResetStatus") != nullptr; }));
        pelko::testing::render::advance(400);
        expectLook(*view->contentItem(), "account");
        lookAtDialog("accountLogout", "sign out question");
        click("accountDetails");
        ASSERT_TRUE(settleUntil([this] { return item("trafficDetailFigures") != nullptr; }));
        pelko::testing::render::advance(600);
        expectLook(*view->contentItem(), "data details");
        show(u"DeviceManagementView.qml"_s, "deviceManagementView");
        ASSERT_TRUE(settleUntil([this] { return item("deviceRow_2") != nullptr; }));
        pelko::testing::render::advance(400);
        expectLook(*view->contentItem(), "devices");
        lookAtDialog("deviceRow_1SignOut", "a device's sign-out");
    }
}

// Takes nine pictures, three pages in three looks, named after page and case, such as
// account_fa.png. A name without a reference fails, so a new case needs its pictures written
// first.
TEST_F(AccountPageTest, Pictures) {
    struct Case {
        const char *name;
        bool dark;
        QString language;
    };
    const Case cases[] = {{"light", false, u"en"_s}, {"dark", true, u"en"_s}, {"fa", false, u"fa"_s}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Theme::instance().setDark(k.dark);
        language(k.language);
        show();
        ASSERT_TRUE(settleUntil([this] { return item("trafficResetStatus") != nullptr; }));
        pelko::testing::render::advance(400);
        picture(u"account_"_s + QString::fromLatin1(k.name));
        click("accountDetails");
        ASSERT_TRUE(settleUntil([this] { return item("trafficDetailFigures") != nullptr; }));
        pelko::testing::render::advance(600);
        picture(u"traffic_detail_"_s + QString::fromLatin1(k.name));
        // The devices page is loaded in a window of its own instead of being reached from the
        // details page.
        show(u"DeviceManagementView.qml"_s, "deviceManagementView");
        ASSERT_TRUE(settleUntil([this] { return item("deviceRow_2") != nullptr; }));
        pelko::testing::render::advance(400);
        picture(u"devices_"_s + QString::fromLatin1(k.name));
    }
}

TEST_F(AccountPageTest, SubscriptionBarPictures) {
    const std::pair<const char *, QString> cases[] = {{"light", u"en"_s}, {"dark", u"en"_s}, {"fa", u"fa"_s}};
    for (const auto &[name, setting] : cases) {
        SCOPED_TRACE(name);
        // The theme follows from the case's name, so renaming "dark" would quietly turn that case
        // light.
        Theme::instance().setDark(QString::fromLatin1(name) == u"dark"_s);
        language(setting);
        // This scene takes no services, so showScene() is called directly, with no model to wait
        // for. The root keeps the size it asks for instead of being stretched to the window.
        ASSERT_TRUE(showScene({.path = pelko::testing::qTreePath(PELKO_SUBSCRIPTION_SCENE),
                               .properties = {},
                               .rootFollowsWindow = false}));
        pelko::testing::render::advance(200);
        // A record without a quota shows nothing at all.
        ASSERT_NE(item("subscriptionInfo_2"), nullptr);
        // The check above found item 2, so the scene's items are there and the absence of item 3
        // means it is hidden or not made, not merely late.
        EXPECT_EQ(item("subscriptionInfo_3"), nullptr);
        picture(u"subscription_"_s + QString::fromLatin1(name));
    }
}

}  // namespace
