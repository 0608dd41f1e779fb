// The sign-in screen's flows over the panel facade and the stand-in gateway:
// what each answer leads to (the success action, a message, the device-limit
// dialog), and what is remembered where. The repair's road, which needs an
// unreachable gateway in a hurry, runs over a scripted account in
// login_page_test.cpp.

#include "antiblock/ops_fixture.h"
#include "app/container_fixture.h"
#include "common/panel/panel_api.h"
#include "controller/gateway_boot_account.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/intl_lookup.h"
#include "support/event_loop.h"
#include "views/login/login_screen_model.h"
#include "views/login/login_services.h"
#include "views/login/panel_login_account.h"
#include "views/login/saved_credentials.h"
#include "views/register/panel_register_account.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kAnn = u"ann@example.test"_s;
const QString kPassword = u"correct horse"_s;

// The screen's services as the start-up makes them, over one stand-in client;
// the repair is scripted: it answers `repairs` and may point the client at a
// working address.
class LoginFlowTest : public OpsTest {
protected:
    // The spies attach to the model before any test body runs, so signals from the first action on
    // are recorded. The success callback only counts, which lets a test tell one run from two.
    LoginFlowTest()
        : client(gw, dir), panel(GatewayParts{client.transport, client.pool, client.client, client.prefs}),
          account(panel, client.client,
                  [this]() -> QCoro::Task<bool> {
                      // Healing and answering are separate switches: a repair can put a working
                      // address in the table and still answer false, or answer true and leave the
                      // table alone. The counter rises before either takes effect.
                      ++repairCalls;
                      if (repairHeals) client.table({QString::fromLatin1(kOk)});
                      co_return repairAnswer;
                  }),
          registerAccount(panel, client.client),
          services(LoginServices::Deps{.account = account,
                                       .registerAccount = registerAccount,
                                       .prefs = client.prefs,
                                       .secrets = client.secrets,
                                       .container = container.c(),
                                       .onLoginSuccess = [this] { ++successes; }}),
          model(*services.login()), messages(&model, &LoginScreenModel::message),
          limits(&model, &LoginScreenModel::deviceLimitReached), troubles(&model, &LoginScreenModel::troubleNeeded) {}

    // The base fixture comes first, then the client's init, and only then the address table. A
    // failed assertion here keeps the test body from running on a client that never started.
    void SetUp() override {
        OpsTest::SetUp();
        ASSERT_TRUE(QCoro::waitFor(client.client.init()).ok());
        client.table({QString::fromLatin1(kOk)});
    }

    // Signs in and waits until the model is idle again.
    void signIn(const QString &email, const QString &password) {
        // The wait relies on login() having raised busy by the time it returns; otherwise it could
        // end before the answer. A timeout fails the test but returns only from this helper, so
        // the caller carries on.
        model.login(email, password);
        ASSERT_TRUE(spinUntil([this] { return !model.busy(); }));
    }
    // The spy is never cleared, so this is the newest message of the whole test, and a null string
    // if there was none. Two steps in a row that expect the same text could not be told apart.
    [[nodiscard]] QString lastMessage() const {
        return messages.isEmpty() ? QString() : messages.last().at(0).toString();
    }
    // Makes the gateway answer one path with this code until it is configured again; an empty
    // "answers" object returns it to its own handling. The fixed "server text" is there to be
    // noticed if the screen ever shows the server's wording.
    void script(const char *op, int code, Json data = nullptr) {
        gw.configure({{"answers", {{op, {{"code", code}, {"msg", "server text"}, {"data", std::move(data)}}}}}});
    }

    // Members are built in this order, whatever the initialiser list says: the client before the
    // panel over it, both accounts before the services that refer to them, the services before the
    // model reference, and the spies last. Moving a line up can hand a constructor an object that
    // does not exist yet.
    ContainerFixture container;
    OpsClient client;
    PanelApi panel;
    int repairCalls = 0;
    bool repairAnswer = true;
    bool repairHeals = true;
    int successes = 0;
    PanelLoginAccount account;
    PanelRegisterAccount registerAccount;
    LoginServices services;
    LoginScreenModel &model;
    QSignalSpy messages, limits, troubles;
};

// Both rounds share one fixture, and the order matters: "remembered" stores the flag, e-mail and
// password, so "forgotten" also proves that a sign-in without the choice removes what an earlier
// one kept.
TEST_F(LoginFlowTest, ASignInIsTrimmedRemembersOnlyWhenAskedAndRunsTheSuccessOnce) {
    struct Case {
        const char *name;
        bool remember;
    };
    for (const Case k : {Case{"remembered", true}, Case{"forgotten", false}}) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(client.prefs.setString(u"login_password"_s, u"old clear text"_s));
        successes = 0;
        model.setRememberCredentials(k.remember);
        signIn(u"  "_s + kAnn + u" "_s, u" "_s + kPassword + u"\t"_s);
        EXPECT_EQ(successes, 1);
        EXPECT_TRUE(client.client.hasSession());
        EXPECT_EQ(bodyOf(requestsTo("/login").back())["email"], kAnn.toStdString());
        EXPECT_EQ(bodyOf(requestsTo("/login").back())["passwd"], kPassword.toStdString());
        // Forgetting removes the key rather than storing false, hence nullopt.
        EXPECT_EQ(client.prefs.getBool(u"login_remember"_s), k.remember ? std::optional(true) : std::nullopt);
        EXPECT_EQ(client.prefs.getString(u"login_email"_s), k.remember ? std::optional(kAnn) : std::nullopt);
        EXPECT_EQ(client.secrets.entries().value(u"login_password_secure"_s), k.remember ? kPassword : QString());
        // The clear-text copy goes either way, and the password never lands in the preferences.
        EXPECT_FALSE(client.prefs.contains(u"login_password"_s));
        // Searching the raw file finds the password under any key, not just the known one. Its
        // letters and single space need no escaping in JSON, so the plain bytes would match.
        QFile prefsFile(client.prefs.filePath());
        ASSERT_TRUE(prefsFile.open(QIODevice::ReadOnly));
        EXPECT_FALSE(prefsFile.readAll().contains(kPassword.toUtf8()));
        // Drop this round's session, or the next round's hasSession() check could pass on the old
        // one.
        QCoro::waitFor(panel.clearToken());
    }
}

// Clearing all data leaves nothing of the account in the keyring: the
// session's keys go as a sign-out takes them, and the remembered password.
TEST_F(LoginFlowTest, ForgettingTheAccountsSecretsEmptiesTheKeyring) {
    model.setRememberCredentials(true);
    signIn(kAnn, kPassword);
    ASSERT_TRUE(client.client.hasSession());
    // Each entry must be there first, or the empty keyring checked below would prove nothing.
    for (const QString &entry : {u"gw_aes_key"_s, u"gw_hmac_secret"_s, u"login_password_secure"_s})
        ASSERT_TRUE(client.secrets.entries().contains(entry)) << entry.toStdString();
    // A second account object over the same client parts, so a session ended through it is also
    // gone for the client that signed in.
    GatewayBootAccount session(GatewayParts{client.transport, client.pool, client.client, client.prefs});
    QCoro::waitFor(forgetAccountSecrets(session, client.prefs, client.secrets));
    EXPECT_TRUE(client.secrets.entries().isEmpty()) << client.secrets.entries().keys().join(u' ').toStdString();
    EXPECT_FALSE(client.client.hasSession());
}

TEST_F(LoginFlowTest, TheNextStartFillsTheFieldsAndMovesAnOldClearTextPassword) {
    struct Case {
        const char *name;
        bool remember;
        // Empty means that no entry is put in the store at all.
        QString secure;  // in the secure store before the start
        // No value means that credentialsLoaded must not be emitted.
        std::optional<QString> filledPassword;
        QString secureAfter;
    };
    const Case cases[] = {
        {"clear text moves when the store is empty", true, QString(), u"old"_s, u"old"_s},
        {"a stored password wins", true, u"kept"_s, u"kept"_s, u"kept"_s},
        {"not remembering: nothing filled, clear text gone", false, QString(), std::nullopt, QString()},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // The rounds share one store: without this, the "old" moved in the first round would still
        // be there for the third, which expects nothing.
        client.secrets.entries().clear();
        if (!k.secure.isEmpty()) client.secrets.entries().insert(u"login_password_secure"_s, k.secure);
        ASSERT_TRUE(client.prefs.setBool(u"login_remember"_s, k.remember));
        ASSERT_TRUE(client.prefs.setString(u"login_email"_s, kAnn));
        ASSERT_TRUE(client.prefs.setString(u"login_password"_s, u"old"_s));
        // Begin with the opposite, so a true after start() must come from the stored preference.
        model.setRememberCredentials(false);
        QSignalSpy loaded(&model, &LoginScreenModel::credentialsLoaded);
        model.start();
        // start() may return before its work is done. When remembering, both the removal and the
        // signal are awaited, in either order; when not, the signal must never come, so only the
        // removal is. The result is ignored because the checks below name what is missing.
        spinUntil([&] { return !client.prefs.contains(u"login_password"_s) && (!k.remember || !loaded.isEmpty()); });
        EXPECT_FALSE(client.prefs.contains(u"login_password"_s));
        EXPECT_EQ(model.rememberCredentials(), k.remember);
        if (k.filledPassword) {
            ASSERT_EQ(loaded.size(), 1);
            EXPECT_EQ(loaded.at(0).at(0).toString(), kAnn);
            EXPECT_EQ(loaded.at(0).at(1).toString(), *k.filledPassword);
        } else {
            EXPECT_TRUE(loaded.isEmpty());
        }
        EXPECT_EQ(client.secrets.entries().value(u"login_password_secure"_s), k.secureAfter);
    }
}

TEST_F(LoginFlowTest, EachRefusalHasItsOwnTextAndNoSuccess) {
    struct Case {
        const char *name;
        const char *locale;
        // The code alone picks the text: -1001 speaks of local storage even though it is the
        // gateway that sends it here.
        int code;
        QString text;
    };
    // Neighbouring cases expect different texts, so a message left over from the case before
    // cannot pass for a new one. Keep that when adding a case.
    const Case cases[] = {
        {"wrong password", "en", 4010, u"Wrong email or password"_s},
        {"clock", "en", 4006, u"Device clock is wrong: turn on automatic date & time, then try again"_s},
        {"local store", "en", -1001, u"Local storage unavailable: restart the app and try again"_s},
        {"clock under Persian is English", "fa", 4006,
         u"Device clock is wrong: turn on automatic date & time, then try again"_s},
        {"clock under Russian", "ru", 4006, u"Часы устройства неверны: включите автоматическую дату и время"_s},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        l10n::setCurrentLocaleName(QString::fromLatin1(k.locale));
        script("/login", k.code);
        signIn(kAnn, kPassword);
        // The server's own text is never shown for a refused sign-in.
        EXPECT_EQ(lastMessage(), k.text);
        EXPECT_EQ(successes, 0);
        EXPECT_FALSE(model.busy());
    }
    // The locale is global and outlives the fixture; the texts below, and later tests, expect
    // English.
    l10n::setCurrentLocaleName(u"en"_s);
    // Without a script the gateway checks the password itself, and its real refusal must read the
    // same as the scripted 4010.
    gw.configure({{"answers", Json::object()}});
    signIn(kAnn, u"wrong"_s);
    EXPECT_EQ(lastMessage(), u"Wrong email or password"_s);
    // Forget the earlier sign-ins, so the empty list below speaks for the blank e-mail alone:
    // spaces trim to nothing, and no request goes out.
    gw.clearRequests();
    signIn(u"  "_s, kPassword);
    EXPECT_EQ(lastMessage(), u"Please enter email and password"_s);
    EXPECT_TRUE(requestsTo("/login").empty());
}

TEST_F(LoginFlowTest, TheDeviceLimitListsTheDevicesAndATransferTakesOnesPlace) {
    struct Case {
        const char *name;
        Json data;
        qint64 limit;
        QStringList titles;
        QStringList installIds;
    };
    // Four entries make three rows. The first is complete; the second has no name and takes its
    // platform, "macos", as title; the string is skipped; the last, with an empty name and no
    // platform, becomes "Device". A missing install id gives an empty one.
    const Json devices =
        Json::array({Json{{"device_name", "Office PC"},
                          {"platform", "windows"},
                          {"last_seen_at", "2026-12-01"},
                          {"install_id", "inst-1"}},
                     Json{{"platform", "macos"}}, Json("not a device"), Json{{"device_name", ""}, {"install_id", ""}}});
    // A given "max" wins even over an unusable list (5 with no rows). Without it the limit is the
    // number of rows kept, 3, not the 4 entries sent.
    const Case cases[] = {
        {"max given",
         Json{{"max", 2}, {"devices", devices}},
         2,
         {u"Office PC"_s, u"macos"_s, u"Device"_s},
         {u"inst-1"_s, QString(), QString()}},
        {"no max: the count",
         Json{{"devices", devices}},
         3,
         {u"Office PC"_s, u"macos"_s, u"Device"_s},
         {u"inst-1"_s, QString(), QString()}},
        {"devices not a list", Json{{"max", 5}, {"devices", "x"}}, 5, {}, {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        script("/login", 4001, k.data);
        // The spy spans the cases, and each must emit exactly once.
        limits.clear();
        signIn(kAnn, kPassword);
        ASSERT_EQ(limits.size(), 1);
        EXPECT_FALSE(model.busy());
        EXPECT_EQ(model.deviceLimit().limit, k.limit);
        // The spaces around the number keep a limit of 2 from matching inside 12.
        EXPECT_TRUE(model.deviceLimitBody().contains(u" "_s + QString::number(k.limit) + u" "_s));
        QStringList titles, ids;
        for (const QVariant &row : model.devices()) {
            titles << row.toMap().value(u"title"_s).toString();
            ids << row.toMap().value(u"installId"_s).toString();
        }
        EXPECT_EQ(titles, k.titles);
        EXPECT_EQ(ids, k.installIds);
    }

    // The transfer signs in again, forcing that device out.
    script("/login", 4001, Json{{"devices", devices}});
    // The last case left no devices, so a fresh refusal is needed to list inst-1 again.
    signIn(kAnn, kPassword);
    gw.configure({{"answers", Json::object()}});
    // With the refused sign-ins forgotten, request 0 below is the transfer's own.
    gw.clearRequests();
    // Only the install id is passed; the e-mail in the request has to come from what the model
    // kept of the refused sign-in.
    model.transfer(u"inst-1"_s);
    ASSERT_TRUE(spinUntil([this] { return successes == 1; }));
    const Json body = bodyOf(requestsTo("/login").at(0));
    EXPECT_EQ(body["force_replace"], true);
    EXPECT_EQ(body["target"], "inst-1");
    EXPECT_EQ(body["email"], kAnn.toStdString());

    // A refused transfer says so, with the clock's text where it is the clock.
    script("/login", 4006);
    model.transfer(u"inst-1"_s);
    ASSERT_TRUE(spinUntil([this] { return !messages.isEmpty() && !model.busy(); }));
    EXPECT_EQ(lastMessage(), u"Device clock is wrong: turn on automatic date & time, then try again"_s);
}

// The refused try comes first, so the count of one at the end can only be the second try's.
TEST_F(LoginFlowTest, TheGuestTrialSignsInOrSaysItIsUnavailable) {
    script("/guest", 5000);
    model.continueAsGuest();
    ASSERT_TRUE(spinUntil([this] { return !model.busy() && !messages.isEmpty(); }));
    EXPECT_EQ(lastMessage(), u"Guest mode unavailable"_s);
    EXPECT_EQ(successes, 0);
    gw.configure({{"answers", Json::object()}});
    model.continueAsGuest();
    ASSERT_TRUE(spinUntil([this] { return successes == 1; }));
    EXPECT_TRUE(client.client.isGuestSession());
}

}  // namespace
