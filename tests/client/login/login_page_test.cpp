// The sign-in page over a scripted account: typing and Enter reach the model
// (and a second Enter while a sign-in runs starts nothing), the device-limit
// dialog signs the chosen device out, the logo's hidden gate and the recovery
// button open their pages over the screen, and the pictures of the page and of the
// register screen over it (light, dark, Persian right to left) and of the
// dialog match their references.

#include "app/container_fixture.h"
#include "diagnostics/idle_probes.h"
#include "l10n/app_localizations.h"
#include "l10n/toolkit_localizations.h"
#include "page_rig.h"
#include "render_settle.h"
#include "render_support.h"
#include "support/accessible_tree.h"
#include "support/quick_look.h"
#include "support/event_loop.h"
#include "support/memory_secure_storage.h"
#include "support/temp_home.h"
#include "common/completer.h"
#include "views/login/login_account.h"
#include "views/login/login_screen_model.h"
#include "views/dashboard/selector/connection_trouble_model.h"
#include "views/diagnostics/diagnostics_probes.h"
#include "views/login/login_services.h"
#include "views/register/register_account.h"
#include "views/rescue_import/rescue_backend.h"
#include "widgets/control_state_accessible.h"
#include "widgets/masked_text_accessible.h"
#include "widgets/status_colors.h"
#include "widgets/theme.h"
#include "platform/preferences_store.h"
#include "support/qt_tree_path.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using pelko::testing::render::settleUntil;

namespace {

// Answers the sign-ins from `answers` in turn (the last one again when they
// run out), each once `release()` is called when `held`; the repairs from
// `repairs` likewise; and counts the calls.
class ScriptedAccount final : public LoginAccount {
public:
    QCoro::Task<GwOutcome<Json>> login(QString email, QString password, bool forceReplace, QString target) override {
        calls.push_back({email, password, forceReplace, target});
        if (held) {
            Completer<std::monostate> gate;
            _gates.push_back(gate);
            co_await gate;
        }
        co_return next(answers);
    }
    QCoro::Task<GwOutcome<Json>> guest() override { co_return GwOutcome<Json>::success(Json{{"success", true}}); }
    QCoro::Task<bool> repair() override {
        ++repairCalls;
        if (holdRepairs) {
            Completer<std::monostate> gate;
            _gates.push_back(gate);
            co_await gate;
        }
        co_return next(repairs);
    }
    void trackLoginSuccess() override {}
    void release() {
        for (auto &gate : std::exchange(_gates, {})) gate.complete({});
    }

    struct Call {
        QString email, password;
        bool force;
        QString target;
    };
    std::vector<Call> calls;
    std::deque<GwOutcome<Json>> answers{GwOutcome<Json>::success(Json{{"success", true}})};
    std::deque<bool> repairs{false};
    int repairCalls = 0;
    bool held = false;
    bool holdRepairs = false;

private:
    template <class T>
    static T next(std::deque<T> &queue) {
        T front = queue.front();
        if (queue.size() > 1) queue.pop_front();
        return front;
    }
    std::vector<Completer<std::monostate>> _gates;
};

// The register screen is not opened here.
class UnusedRegisterAccount final : public RegisterAccount {
public:
    QCoro::Task<GwOutcome<Json>> sendEmailVerify(QString) override { co_return GwOutcome<Json>::success(Json()); }
    QCoro::Task<GwOutcome<Json>> registerAccount(QString, QString, std::optional<QString>, QString) override {
        co_return GwOutcome<Json>::success(Json());
    }
    QCoro::Task<GwOutcome<Json>> guestBind(QString, QString, QString) override {
        co_return GwOutcome<Json>::success(Json());
    }
    [[nodiscard]] bool isGuestSession() const override { return false; }
};

// The recovery page is only opened here.
class UnusedRescue final : public RescueBackend {
public:
    QCoro::Task<bool> importCode(QString) override { co_return false; }
    QCoro::Task<bool> autoRescue() override { co_return false; }
    [[nodiscard]] QString listVersion() const override { return {}; }
};

// SHA-256 of "open sesame".
const QString kGateDigest = u"41ef4bb0b23661e66301aac36066912dac037827b4ae63a7b1165a5aa93ed4eb"_s;

const GwOutcome<Json> kUnreachable = GwOutcome<Json>::failure(GwError::unreachable(u"no endpoint answered"_s, {}));
const GwOutcome<Json> kSignedIn = GwOutcome<Json>::success(Json{{"success", true}});

class LoginPageTest : public ::testing::Test, public pelko::testing::PageRig {
protected:
    LoginPageTest()
        : PageRig({pelko::testing::qTreePath(PELKO_LOGIN_REFERENCE), pelko::testing::qTreePath(PELKO_LOGIN_ARTIFACTS)}),
          prefs(QString::fromStdString((dir.path() / "shared_preferences.json").string())),
          services(LoginServices::Deps{.account = account,
                                       .registerAccount = registerAccount,
                                       .prefs = prefs,
                                       .secrets = secrets,
                                       .container = container.c(),
                                       .onLoginSuccess = [this] { ++successes; },
                                       .rescueBackend = &rescue,
                                       .diagnosticsProbes = &probes,
                                       .gateDigest = kGateDigest}) {}
    ~LoginPageTest() override {
        view.reset();
        account.release();
        Theme::instance().setDark(false);
        Theme::instance().setTextScale(1.0);
        language(u"en"_s);
    }

    static void language(const QString &setting) {
        const auto locale = Locale::fromSettingText(setting);
        ASSERT_TRUE(locale);
        AppLocalizations::load(*locale);
        ToolkitLocalizations::load(*locale);
    }

    void show(const char *scene = PELKO_LOGIN_SCENE) {
        ASSERT_TRUE(showScene({pelko::testing::qTreePath(scene), {{u"services"_s, QVariant::fromValue(&services)}}}));
        view->requestActivate();
        pelko::testing::render::advance(200);
    }
    // Hidden ones too: the sign-in pages stay made while another is shown.
    QQuickItem *item(const char *name) const { return anyItem(name); }
    void typeInto(const char *field, const QString &text) {
        QQuickItem *input = item(field);
        ASSERT_NE(input, nullptr) << field;
        input->forceActiveFocus();
        // keyClicks takes widgets only; a window gets its keys one by one.
        for (const QChar c : text) QTest::keyClick(view.get(), c.toLatin1());
    }

    pelko::testing::TempDir dir;
    PreferencesStore prefs;
    pelko::testing::MemorySecureStorage secrets;
    ContainerFixture container;
    ScriptedAccount account;
    UnusedRegisterAccount registerAccount;
    UnusedRescue rescue;
    IdleDiagnosticsProbes probes;
    int successes = 0;
    LoginServices services;
};

TEST_F(LoginPageTest, EnterSignsInOnceEvenWhenPressedAgainWhileBusy) {
    account.held = true;
    show();
    typeInto("loginEmailInput", u"ann@example.test"_s);
    typeInto("loginPasswordInput", u"secret"_s);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([this] { return services.login()->busy(); }));
    EXPECT_FALSE(item("loginSubmit")->isEnabled());
    EXPECT_TRUE(item("loginSubmitBusy")->isVisible());
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClick(view.get(), Qt::Key_Enter);
    account.release();
    ASSERT_TRUE(spinUntil([this] { return successes == 1 && !services.login()->busy(); }));
    ASSERT_EQ(account.calls.size(), 1u);
    EXPECT_EQ(account.calls[0].email, u"ann@example.test"_s);
    EXPECT_EQ(account.calls[0].password, u"secret"_s);
}

// Typed as a user types, with no click first, into the page as the window
// makes it (by a loader): the e-mail field has the keyboard, Tab goes on to
// the password, Enter signs in.
TEST_F(LoginPageTest, TheSignInCanBeTypedStraightAwayInThePageALoaderMade) {
    show(PELKO_LOADED_LOGIN_SCENE);
    ASSERT_TRUE(spinUntil([this] { return item("loginEmailInput") != nullptr; }));
    pelko::testing::render::advance(200);
    ASSERT_TRUE(spinUntil([this] { return item("loginEmailInput")->hasActiveFocus(); }));
    for (const QChar c : u"ann@example.test"_s) QTest::keyClick(view.get(), c.toLatin1());
    QTest::keyClick(view.get(), Qt::Key_Tab);
    for (const QChar c : u"secret"_s) QTest::keyClick(view.get(), c.toLatin1());
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([this] { return successes == 1; }));
    ASSERT_EQ(account.calls.size(), 1u);
    EXPECT_EQ(account.calls[0].email, u"ann@example.test"_s);
    EXPECT_EQ(account.calls[0].password, u"secret"_s);
}

// Seven taps on the logo open the pass-phrase prompt (pictured); only the
// pass phrase opens the diagnostics page over the screen, and a wrong one
// needs seven new taps before the prompt comes again.
TEST_F(LoginPageTest, TheLogoGateOpensDiagnosticsOnlyForThePassPhrase) {
    show();
    QQuickItem *logo = item("loginLogo");
    ASSERT_NE(logo, nullptr);
    const QPoint centre = logo->mapToScene(QPointF(logo->width() / 2, logo->height() / 2)).toPoint();
    const auto tap = [&](int times) {
        for (int i = 0; i < times; ++i) {
            QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre);
            pelko::testing::render::advance(100);
        }
    };
    const auto answer = [&](const QString &entry) {
        ASSERT_TRUE(settleUntil([&] { return item("secretPromptEntry") != nullptr; }));
        typeInto("secretPromptEntry", entry);
        QTest::keyClick(view.get(), Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return item("secretPrompt") == nullptr; }));
    };

    tap(6);
    EXPECT_EQ(item("secretPrompt"), nullptr);
    tap(1);
    answer(u"open sesam"_s);
    pelko::testing::render::advance(400);
    EXPECT_EQ(item("systemDiagnosticsView"), nullptr);
    tap(6);
    EXPECT_EQ(item("secretPrompt"), nullptr);
    tap(1);
    ASSERT_TRUE(settleUntil([&] { return item("secretPromptEntry") != nullptr; }));
    pelko::testing::render::advance(400);
    // The focused field's cursor would blink on real time.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    picture(u"secret_prompt_light"_s);
    QGuiApplication::styleHints()->setCursorFlashTime(flash);
    answer(u"open sesame"_s);
    ASSERT_TRUE(settleUntil([&] { return item("systemDiagnosticsView") != nullptr; }));
    EXPECT_TRUE(item("loginPages")->isVisible());
}

// The pass-phrase prompt dark and right to left (its light picture is taken
// on the way through the gate above).
TEST_F(LoginPageTest, PicturesOfThePassPhrasePrompt) {
    struct Case {
        const char *name;
        bool dark;
        QString language;
    };
    const Case cases[] = {{"secret_prompt_dark", true, u"en"_s}, {"secret_prompt_fa", false, u"fa"_s}};
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Theme::instance().setDark(k.dark);
        language(k.language);
        show();
        QQuickItem *logo = item("loginLogo");
        ASSERT_NE(logo, nullptr);
        const QPoint centre = logo->mapToScene(QPointF(logo->width() / 2, logo->height() / 2)).toPoint();
        for (int i = 0; i < 7; ++i) {
            QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre);
            pelko::testing::render::advance(100);
        }
        ASSERT_TRUE(settleUntil([&] { return item("secretPromptEntry") != nullptr; }));
        pelko::testing::render::advance(400);
        picture(QString::fromLatin1(k.name));
    }
    QGuiApplication::styleHints()->setCursorFlashTime(flash);
}

// The recovery button and the trouble dialog's diagnostics open their pages,
// and the page's back button returns to the sign-in.
TEST_F(LoginPageTest, TheRecoveryButtonAndTheTroubleDialogOpenTheirPages) {
    show();
    QMetaObject::invokeMethod(item("loginRescue"), "clicked");
    ASSERT_TRUE(settleUntil([this] { return item("rescueImportView") != nullptr; }));
    QQuickItem *pages = item("loginPages");
    ASSERT_TRUE(pages->isVisible());
    QMetaObject::invokeMethod(pages, "back");
    ASSERT_TRUE(settleUntil([&] { return !pages->isVisible() && item("rescueImportView") == nullptr; }));

    services.trouble()->openDiagnostics();
    ASSERT_TRUE(settleUntil([this] { return item("systemDiagnosticsView") != nullptr; }));
    EXPECT_TRUE(pages->isVisible());
}

// From the keyboard: a pushed page takes the keyboard on its first control,
// and Escape goes back from it.
TEST_F(LoginPageTest, APushedPageTakesTheKeyboardAndEscapeGoesBack) {
    show();
    const auto inside = [this](const char *page) {
        QQuickItem *focused = view->activeFocusItem();
        QQuickItem *scope = item(page);
        for (QQuickItem *p = focused; p && scope; p = p->parentItem())
            if (p == scope) return focused != scope;
        return false;
    };
    item("loginRescue")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Space);
    ASSERT_TRUE(settleUntil([&] { return item("rescueImportView") != nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return inside("rescueImportView"); }))
        << (view->activeFocusItem() ? view->activeFocusItem()->objectName().toStdString() : "none");
    EXPECT_TRUE(view->activeFocusItem()->property("activeFocusOnTab").toBool());
    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return item("rescueImportView") == nullptr; }));
    EXPECT_FALSE(item("loginPages")->isVisible());
    // Escape on the sign-in itself, with nothing pushed, goes nowhere.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_NE(item("loginEmailInput"), nullptr);
}

TEST_F(LoginPageTest, TheDeviceLimitDialogSignsTheChosenDeviceOut) {
    account.answers = {GwOutcome<Json>::success(
        Json{{"success", false},
             {"code", 4001},
             {"data",
              {{"max", 2},
               {"devices", Json::array({Json{{"device_name", "Office PC <b>x</b>"},
                                             {"platform", "windows"},
                                             {"last_seen_at", "2026-12-01 09:30"},
                                             {"install_id", "inst-1"}},
                                        Json{{"platform", "macos"}, {"last_seen_at", "2026-11-20 18:02"}}})}}}})};
    show();
    typeInto("loginEmailInput", u"ann@example.test"_s);
    typeInto("loginPasswordInput", u"secret"_s);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([this] { return item("deviceLimitDialog") != nullptr; }));
    pelko::testing::render::advance(400);
    picture(u"device_limit_light"_s);
    ASSERT_NE(item("deviceLimitSignOut_1"), nullptr);
    EXPECT_FALSE(item("deviceLimitSignOut_1")->isEnabled());
    ASSERT_TRUE(item("deviceLimitSignOut_0")->isEnabled());

    account.answers = {kSignedIn};
    QMetaObject::invokeMethod(item("deviceLimitSignOut_0"), "clicked");
    ASSERT_TRUE(settleUntil([this] { return successes == 1; }));
    ASSERT_EQ(account.calls.size(), 2u);
    EXPECT_TRUE(account.calls[1].force);
    EXPECT_EQ(account.calls[1].target, u"inst-1"_s);
}

TEST_F(LoginPageTest, AnUnreachableGatewayIsRepairedAndTriedOnceMoreThenTheTroubleDialog) {
    struct Case {
        const char *name;
        std::deque<GwOutcome<Json>> answers;
        std::deque<bool> repairs;
        int successes, repairCalls, signIns;
        bool troubleDialog;
    };
    const Case cases[] = {
        {"the repair heals, the retry signs in", {kUnreachable, kSignedIn}, {true}, 1, 1, 2, false},
        {"the retry fails again: no second repair", {kUnreachable}, {true}, 0, 1, 2, true},
        {"the repair fails: no retry", {kUnreachable}, {false}, 0, 1, 1, true},
    };
    show();
    LoginScreenModel &model = *services.login();
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        account.answers = k.answers;
        account.repairs = k.repairs;
        account.calls.clear();
        account.repairCalls = successes = 0;
        QSignalSpy troubles(&model, &LoginScreenModel::troubleNeeded);
        model.login(u"ann@example.test"_s, u"secret"_s);
        ASSERT_TRUE(settleUntil([&] { return !model.busy() && !model.repairing(); }));
        pelko::testing::render::advance(400);
        EXPECT_EQ(successes, k.successes);
        EXPECT_EQ(account.repairCalls, k.repairCalls);
        EXPECT_EQ(int(account.calls.size()), k.signIns);
        EXPECT_EQ(troubles.size(), k.troubleDialog ? 1 : 0);
        // The trouble dialog is up with the server's texts; cancel it.
        QQuickItem *dialog = item("connectionTroubleDialog");
        EXPECT_EQ(dialog != nullptr, k.troubleDialog);
        if (dialog) {
            EXPECT_EQ(dialog->property("title").toString(), u"Cannot reach server"_s);
            QMetaObject::invokeMethod(item("troubleCancel"), "clicked");
            ASSERT_TRUE(settleUntil([&] { return item("connectionTroubleDialog") == nullptr; }));
        }
    }
    // The progress dialog stands while the repair runs, and goes with it.
    account.answers = {kUnreachable, kSignedIn};
    account.repairs = {true};
    account.holdRepairs = true;
    model.login(u"ann@example.test"_s, u"secret"_s);
    ASSERT_TRUE(settleUntil([&] { return item("repairProgressDialog") != nullptr; }));
    EXPECT_TRUE(model.repairing());
    account.release();
    ASSERT_TRUE(settleUntil([&] { return item("repairProgressDialog") == nullptr && successes == 1; }));
    successes = 0;
    account.holdRepairs = false;

    // The dialog's own repair succeeded: the sign-in is tried once more.
    account.answers = {kSignedIn};
    model.retryAfterRepair();
    ASSERT_TRUE(spinUntil([this] { return successes == 1; }));
}

// A screen reader hears both fields by name and the eye button by what it
// does; while a page stands over the sign-in, none of the sign-in's controls
// are in the tree (a reader would walk them under the page), and they come
// back when the page goes.
TEST_F(LoginPageTest, TheTreeNamesTheFieldsAndHoldsOnlyThePageOnTop) {
    namespace a11y = pelko::testing::a11y;
    a11y::activate();
    show();
    const auto nodes = [this] { return a11y::tree(*view); };
    const auto has = [&](const char *name) {
        return a11y::byObjectName(nodes(), QString::fromLatin1(name)) != nullptr;
    };
    const auto nameOf = [&](const char *name) {
        const QList<a11y::Node> all = nodes();
        const a11y::Node *n = a11y::byObjectName(all, QString::fromLatin1(name));
        return n ? n->name : u"<missing>"_s;
    };
    EXPECT_EQ(nameOf("loginEmailInput"), u"Email"_s);
    EXPECT_EQ(nameOf("loginPasswordInput"), u"Password"_s);
    EXPECT_EQ(nameOf("loginPasswordEye"), u"Show password"_s);
    QMetaObject::invokeMethod(item("loginPasswordEye"), "clicked");
    EXPECT_EQ(nameOf("loginPasswordEye"), u"Hide password"_s);
    QMetaObject::invokeMethod(item("loginPasswordEye"), "clicked");
    // The desktop's bridge withholds a hidden password field's own name: its
    // row is a group of that name around it.
    EXPECT_EQ(nameOf("loginPassword"), u"Password"_s);

    const char *signInControls[] = {"loginEmailInput", "loginPasswordInput", "loginSubmit",  "loginGuest",
                                    "loginRegister",   "loginRescue",        "loginLanguage"};
    for (const char *control : signInControls) EXPECT_TRUE(has(control)) << control << a11y::describe(nodes());

    struct Over {
        const char *name;
        std::function<void()> open, close;
        const char *page;
    };
    const Over overs[] = {
        {"register", [this] { QMetaObject::invokeMethod(item("loginRegister"), "clicked"); },
         [this] { QMetaObject::invokeMethod(item("registerBack"), "clicked"); }, "registerPage"},
        {"recovery", [this] { QMetaObject::invokeMethod(item("loginRescue"), "clicked"); },
         [this] { QMetaObject::invokeMethod(item("loginPages"), "back"); }, "rescueImportView"},
        {"diagnostics", [this] { services.trouble()->openDiagnostics(); },
         [this] { QMetaObject::invokeMethod(item("loginPages"), "back"); }, "systemDiagnosticsView"},
    };
    for (const Over &o : overs) {
        SCOPED_TRACE(o.name);
        o.open();
        ASSERT_TRUE(
            settleUntil([&] { return item(o.page) != nullptr && !item("loginPages")->property("busy").toBool(); }));
        pelko::testing::render::advance(600);
        for (const char *control : signInControls) EXPECT_FALSE(has(control)) << control;
        o.close();
        ASSERT_TRUE(settleUntil([&] { return item(o.page) == nullptr; }));
        for (const char *control : signInControls) EXPECT_TRUE(has(control)) << control;
    }
}

// The sign-in page and the dialogs it opens (the language, the trouble
// reaching the server, the device limit), in English and Persian, light and
// dark: every text shown is heard, what the tree reports as showing is drawn
// where it says, and each control's ring stands out once Tab reaches it.
TEST_F(LoginPageTest, EveryTextIsHeardWhereItIsShownAndEveryRingStandsOut) {
    namespace quick = pelko::testing::quick;
    pelko::testing::a11y::activate();
    MaskedTextAccessible::install();
    ControlStateAccessible::install();
    const auto look = [this](QQuickItem &part) {
        const QStringList faults = quick::lookFaults(*view, part, [] { pelko::testing::render::advance(300); });
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    };
    for (const pelko::testing::PageLook &k : pelko::testing::kPageLooks) {
        SCOPED_TRACE(k.language.toStdString() + (k.dark ? " dark" : " light"));
        language(k.language);
        Theme::instance().setDark(k.dark);
        show();
        {
            SCOPED_TRACE("page");
            look(*view->rootObject());
        }
        {
            SCOPED_TRACE("language dialog");
            click("loginLanguage");
            EXPECT_TRUE(lookAtOnlyDialog("loginDialogs", look));
        }
        {
            SCOPED_TRACE("trouble dialog");
            account.answers = {kUnreachable};
            account.repairs = {false};
            services.login()->login(u"ann@example.test"_s, u"secret"_s);
            ASSERT_TRUE(settleUntil([&] { return item("connectionTroubleDialog") != nullptr; }));
            pelko::testing::render::advance(400);
            look(*item("connectionTroubleDialog"));
            QMetaObject::invokeMethod(item("troubleCancel"), "clicked");
            ASSERT_TRUE(settleUntil([&] { return item("connectionTroubleDialog") == nullptr; }));
        }
        {
            SCOPED_TRACE("device limit dialog");
            account.answers = {
                GwOutcome<Json>::success(Json{{"success", false},
                                              {"code", 4001},
                                              {"data",
                                               {{"max", 1},
                                                {"devices", Json::array({Json{{"device_name", "Office PC"},
                                                                              {"platform", "windows"},
                                                                              {"last_seen_at", "2026-12-01 09:30"},
                                                                              {"install_id", "inst-1"}}})}}}})};
            typeInto("loginEmailInput", u"ann@example.test"_s);
            typeInto("loginPasswordInput", u"secret"_s);
            QTest::keyClick(view.get(), Qt::Key_Return);
            ASSERT_TRUE(settleUntil([&] { return item("deviceLimitDialog") != nullptr; }));
            pelko::testing::render::advance(400);
            look(*item("deviceLimitDialog"));
        }
        view.reset();
    }
}

// The ring of a field with the keyboard in it stands out at 3:1 or more from
// the field's box on both of its sides (the box's edge outside, the field
// inside), in both themes, along each of its four sides.
TEST_F(LoginPageTest, TheFocusedFieldsRingShowsAtThreeToOne) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance().setDark(dark);
        show();
        for (const char *field : {"loginEmail", "loginPassword"}) {
            SCOPED_TRACE(field);
            item((std::string(field) + "Input").c_str())->forceActiveFocus(Qt::TabFocusReason);
            QQuickItem *ring = item((std::string(field) + "FocusRing").c_str());
            ASSERT_NE(ring, nullptr);
            ASSERT_TRUE(settleUntil([&] { return ring->isVisible(); }));
            pelko::testing::render::advance(100);
            const QImage picture = pelko::testing::render::grab(*view);
            const QRect r = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height())).toAlignedRect();
            const int border = ring->property("border").value<QObject *>()->property("width").toInt();
            const QPoint middle = r.center();
            // Each side: a pixel in the ring's line, one just outside it and
            // one just inside (clear of the rounded corners).
            struct Side {
                const char *name;
                QPoint line, outside, inside;
            };
            const Side sides[] = {
                {"start",
                 {r.left() + border / 2, middle.y()},
                 {r.left() - 1, middle.y()},
                 {r.left() + border + 2, middle.y()}},
                {"end",
                 {r.right() - border / 2, middle.y()},
                 {r.right() + 1, middle.y()},
                 {r.right() - border - 2, middle.y()}},
                {"top",
                 {middle.x(), r.top() + border / 2},
                 {middle.x(), r.top() - 1},
                 {middle.x(), r.top() + border + 2}},
                {"bottom",
                 {middle.x(), r.bottom() - border / 2},
                 {middle.x(), r.bottom() + 1},
                 {middle.x(), r.bottom() - border - 2}},
            };
            for (const Side &side : sides) {
                const QColor line = picture.pixelColor(side.line);
                for (const QPoint around : {side.outside, side.inside}) {
                    const QColor next = picture.pixelColor(around);
                    EXPECT_GE(StatusColors::contrast(line, next), 3.0)
                        << side.name << " " << line.name().toStdString() << " on " << next.name().toStdString();
                }
            }
        }
    }
}

// A failed sign-in is a note in the floating bar for three seconds: an empty
// field, wrong credentials, a server's refusal alike. The bar floats in a band
// the page keeps free, so it covers none of the page's controls.
TEST_F(LoginPageTest, AFailedSignInIsANoteForThreeSecondsThatCoversNoControl) {
    const GwOutcome<Json> wrong = GwOutcome<Json>::success(Json{{"success", false}, {"code", 1}});
    struct Case {
        const char *name;
        QString email, password;
        GwOutcome<Json> answer;
        QString note;
    };
    const Case cases[] = {
        {"no e-mail", QString(), u"secret"_s, kSignedIn, u"Please enter email and password"_s},
        {"wrong credentials", u"ann@example.test"_s, u"secret"_s, wrong, u"Wrong email or password"_s},
    };
    show();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        account.answers = {k.answer};
        for (const char *field : {"loginEmailInput", "loginPasswordInput"}) item(field)->setProperty("text", QString());
        if (!k.email.isEmpty()) typeInto("loginEmailInput", k.email);
        if (!k.password.isEmpty()) typeInto("loginPasswordInput", k.password);
        QTest::keyClick(view.get(), Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] {
            QQuickItem *note = item("floatingNoteText");
            return note && note->isVisible() && !services.login()->busy();
        }));
        EXPECT_EQ(item("floatingNoteText")->property("text").toString(), k.note);
        const QRectF bar = item("floatingNoteText")->mapRectToScene(item("floatingNoteText")->boundingRect());
        for (const char *control : {"loginEmail", "loginPassword", "loginRemember", "loginSubmit", "loginRegister",
                                    "loginGuest", "loginRescue", "loginLanguage"}) {
            const QQuickItem *c = item(control);
            ASSERT_NE(c, nullptr) << control;
            EXPECT_FALSE(bar.intersects(c->mapRectToScene(c->boundingRect()))) << control;
        }
        pelko::testing::render::advance(2900);
        EXPECT_TRUE(item("floatingNoteText")->isVisible());
        pelko::testing::render::advance(200);
        EXPECT_TRUE(settleUntil([&] {
            QQuickItem *note = item("floatingNoteText");
            return !note || !note->isVisible();
        }));
    }
}

// The page at the window's default size (760 by 760, less the header's 40 px
// strip): every control lies inside the page's visible part, or, where larger
// text makes the page longer than that, the scroll bar shows that more lies
// below. "Emergency recovery" once sat under the band kept free for the note.
TEST_F(LoginPageTest, EveryControlShowsAtTheWindowsDefaultSizeOrThePageShowsItScrolls) {
    struct Case {
        QString language;
        double scale;
        bool fits;
    };
    const Case cases[] = {
        {u"en"_s, 1.0, true}, {u"fa"_s, 1.0, true}, {u"ru"_s, 1.0, true}, {u"en"_s, 1.4, false}, {u"fa"_s, 1.4, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.language.toStdString() + " at " + std::to_string(k.scale));
        language(k.language);
        Theme::instance().setTextScale(k.scale);
        show();
        view->resize(760, 760 - 40);
        pelko::testing::render::advance(400);
        QQuickItem *content = item("loginContent");
        ASSERT_NE(content, nullptr);
        const QRectF window(0, 0, view->width(), view->height());
        const QRectF shown = content->mapRectToScene(QRectF(0, 0, content->width(), content->height())) & window;
        bool allShown = true;
        for (const char *control : {"loginEmail", "loginPassword", "loginRemember", "loginSubmit", "loginRegister",
                                    "loginGuest", "loginRescue"}) {
            const QQuickItem *c = item(control);
            ASSERT_NE(c, nullptr) << control;
            const QRectF box = c->mapRectToScene(QRectF(0, 0, c->width(), c->height()));
            const bool inside = shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box);
            if (k.fits) {
                EXPECT_TRUE(inside) << control << " " << QDebug::toString(box).toStdString() << " outside "
                                    << QDebug::toString(shown).toStdString();
            }
            allShown = allShown && inside;
        }
        const QQuickItem *language = item("loginLanguage");
        EXPECT_TRUE(window.contains(language->mapRectToScene(QRectF(0, 0, language->width(), language->height()))));
        if (!allShown) {
            // The thumb stays on screen while part of the page is hidden.
            const QQuickItem *thumb = item("scrollThumb");
            ASSERT_NE(thumb, nullptr) << "nothing shows that the page scrolls";
            EXPECT_GT(thumb->opacity(), 0);
            EXPECT_TRUE(window.contains(thumb->mapRectToScene(QRectF(0, 0, thumb->width(), thumb->height()))));
        }
        view.reset();
    }
    Theme::instance().setTextScale(1.0);
}

TEST_F(LoginPageTest, Pictures) {
    struct Case {
        const char *name;
        bool dark;
        QString language;
    };
    const Case cases[] = {{"login_light", false, u"en"_s}, {"login_dark", true, u"en"_s}, {"login_fa", false, u"fa"_s}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Theme::instance().setDark(k.dark);
        language(k.language);
        show();
        typeInto("loginEmailInput", u"ann@example.test"_s);
        item("loginEmailInput")->setFocus(false);
        pelko::testing::render::advance(400);
        picture(QString::fromLatin1(k.name));
        // The register screen over it, from its link.
        QMetaObject::invokeMethod(item("loginRegister"), "clicked");
        ASSERT_TRUE(settleUntil([this] { return item("registerPage") != nullptr; }));
        pelko::testing::render::advance(400);
        // Its first field takes the keyboard; the caret would blink on real time.
        EXPECT_TRUE(item("registerEmailInput")->hasActiveFocus());
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        picture(QString::fromLatin1(k.name).replace(u"login"_s, u"register"_s));
        QGuiApplication::styleHints()->setCursorFlashTime(flash);
        QMetaObject::invokeMethod(item("registerBack"), "clicked");
        ASSERT_TRUE(settleUntil([this] { return item("registerPage") == nullptr; }));
    }
}

}  // namespace
