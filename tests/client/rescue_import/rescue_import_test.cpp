// The emergency recovery page: what paste and import do with the field and
// the clipboard, each outcome's text, one run at a time, and the page
// pictured idle, busy, after a success and after a refusal (light, dark,
// Persian right to left).

#include "l10n/app_localizations.h"
#include "l10n/toolkit_localizations.h"
#include "page_rig.h"
#include "render_settle.h"
#include "render_support.h"
#include "views/rescue_import/rescue_backend.h"
#include "views/rescue_import/rescue_import_model.h"
#include "views/rescue_import/rescue_services.h"
#include "widgets/theme.h"
#include "support/qt_tree_path.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

// Statically linked QML plugins must be named in the executable, or the engine does not find their
// types.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::render::settleUntil;

namespace {

// Accepts one code; answers on a later turn, or holds while `hold` is set.
class ScriptedRescue final : public RescueBackend {
public:
    // The code is taken by value, so it lives in the coroutine frame across the waits. It is
    // recorded before the first wait, which lets a test see the call as soon as the run has
    // started. A refused code leaves the version as it was.
    QCoro::Task<bool> importCode(QString code) override {
        imported.append(code);
        while (hold) co_await QCoro::sleepFor(5ms);
        // Even a wait of zero gives the event loop a turn, so the caller sees the run as pending
        // first.
        co_await QCoro::sleepFor(0ms);
        if (code == good) version = u"2026-12-16.3"_s;
        co_return code == good;
    }
    // Counts its calls and does not look at `hold`; the outcome is set by `autoWorks` alone.
    QCoro::Task<bool> autoRescue() override {
        ++autoRuns;
        co_await QCoro::sleepFor(0ms);
        if (autoWorks) version = u"2026-12-16.4"_s;
        co_return autoWorks;
    }
    [[nodiscard]] QString listVersion() const override { return version; }

    QString good = u"PR1-AbCdEf0123456789"_s;
    QString version = u"2026-11-02.1"_s;
    QStringList imported;
    bool autoWorks = false;
    // Polled every 5 ms by importCode, so clearing it lets a held run go on without any further
    // signal.
    bool hold = false;
    int autoRuns = 0;
};

// The version in the text is the one importCode sets on success, so the page must read it after
// the import and not before.
const QString kOk = u"Recovered! Endpoints updated.\nPlease log out and log in again.\n(version 2026-12-16.3)"_s;
const QString kBad = u"Invalid or expired recovery code.\nMake sure you copied the entire string."_s;
const QString kEmpty = u"Empty. Copy the recovery code from support first, then tap here."_s;

// Each case gets its own backend and model, so no outcome or recorded code carries over. waitFor
// turns the event loop until the run has ended.
TEST(RescueImport, PasteAndImportFollowTheFieldAndTheClipboard) {
    struct Case {
        const char *name;
        QString field;
        QString clipboard;
        // What the backend must have been given, already trimmed: a clipboard of newline, two
        // spaces, code, space, newline arrives as the bare code. An empty list means that the
        // backend was not asked.
        QStringList imported;
        int outcome;
        QString text;
        // A success empties the field. A failure leaves it exactly as typed, even when it holds
        // just blanks.
        QString fieldAfter;
    };
    const QString good = ScriptedRescue{}.good;
    const Case cases[] = {
        {"empty field: the clipboard is pasted and imported in one go",
         u""_s,
         u"\n  "_s + good + u" \n"_s,
         {good},
         RescueImportModel::Success,
         kOk,
         u""_s},
        {"blank field and clipboard: nothing is tried",
         u"  \n"_s,
         u" "_s,
         {},
         RescueImportModel::Failure,
         kEmpty,
         u"  \n"_s},
        {"the field wins over the clipboard",
         u"  "_s + good + u"\n"_s,
         u"other"_s,
         {good},
         RescueImportModel::Success,
         kOk,
         u""_s},
        {"a refused code stays for correction",
         u"PR1-wrong"_s,
         good,
         {u"PR1-wrong"_s},
         RescueImportModel::Failure,
         kBad,
         u"PR1-wrong"_s},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRescue backend;
        RescueImportModel page(backend, [&k] { return k.clipboard; });
        page.setCode(k.field);
        QCoro::waitFor(page.runImport());
        EXPECT_EQ(backend.imported, k.imported);
        EXPECT_EQ(page.outcome(), k.outcome);
        EXPECT_EQ(page.resultText(), k.text);
        EXPECT_EQ(page.code(), k.fieldAfter);
        EXPECT_FALSE(page.busy());
    }
}

// An empty clipboard must not wipe what was typed. With text in it, the field is replaced and
// trimmed: a tab, "code" and a newline become "code".
TEST(RescueImport, ThePasteButtonReplacesOnlyWithText) {
    ScriptedRescue backend;
    QString clipboard;
    // The lambda refers to the variable, so assigning to it below works like a new copy to the
    // clipboard.
    RescueImportModel page(backend, [&clipboard] { return clipboard; });
    page.setCode(u"typed"_s);
    page.paste();
    EXPECT_EQ(page.code(), u"typed"_s);
    clipboard = u"\t code \n"_s;
    page.paste();
    EXPECT_EQ(page.code(), u"code"_s);
}

// The same page runs twice, so the success has to replace the failure's outcome and text. Unlike
// an import, an automatic success does not clear the field, because the code in it was not used.
TEST(RescueImport, TheAutomaticPathSaysWhatCameOfItAndKeepsTheField) {
    ScriptedRescue backend;
    RescueImportModel page(backend, [] { return QString(); });
    page.setCode(u"half a code"_s);
    QCoro::waitFor(page.runAutoRescue());
    EXPECT_EQ(page.outcome(), RescueImportModel::Failure);
    EXPECT_EQ(page.resultText(), u"Auto-fetch failed: recovery source unreachable, please paste a code below."_s);
    backend.autoWorks = true;
    QCoro::waitFor(page.runAutoRescue());
    EXPECT_EQ(page.outcome(), RescueImportModel::Success);
    EXPECT_EQ(page.resultText(),
              u"Auto-recovered from cloud.\nPlease log out and log in again.\n(version 2026-12-16.4)"_s);
    EXPECT_EQ(page.code(), u"half a code"_s);
}

TEST(RescueImport, OneRunAtATime) {
    ScriptedRescue backend;
    backend.hold = true;
    RescueImportModel page(backend, [] { return QString(); });
    page.setCode(backend.good);
    // The task starts at once and comes back at its first wait, so the page is already busy here
    // although the event loop has not turned.
    auto first = page.runImport();
    EXPECT_TRUE(page.busy());
    EXPECT_EQ(page.outcome(), RescueImportModel::NoOutcome);
    // Both calls must finish while the first run is still held. If they queued behind it instead
    // of returning, waitFor would not come back, as `hold` is cleared further down.
    QCoro::waitFor(page.runImport());
    QCoro::waitFor(page.runAutoRescue());
    EXPECT_EQ(backend.imported.size(), 1);
    EXPECT_EQ(backend.autoRuns, 0);
    backend.hold = false;
    QCoro::waitFor(std::move(first));
    EXPECT_FALSE(page.busy());
    EXPECT_EQ(page.outcome(), RescueImportModel::Success);

    // A page that went before its run ended is left alone.
    backend.hold = true;
    // Held by pointer so that the model can be destroyed while its run is suspended in the
    // backend.
    auto page2 = std::make_unique<RescueImportModel>(backend, [] { return QString(); });
    page2->setCode(backend.good);
    auto orphan = page2->runImport();
    page2.reset();
    backend.hold = false;
    // The run resumes after its page is gone and has to end without touching it. The backend is
    // still there, since it is declared before both tasks.
    QCoro::waitFor(std::move(orphan));
}

// Shows the page in a real scene with the scripted backend behind it. Theme and language are
// shared by the whole process, so the fixture puts them back after each test.
class RescuePageTest : public ::testing::Test, public pelko::testing::PageRig {
protected:
    RescuePageTest()
        : PageRig(
              {pelko::testing::qTreePath(PELKO_RESCUE_REFERENCE), pelko::testing::qTreePath(PELKO_RESCUE_ARTIFACTS)}) {}
    ~RescuePageTest() override {
        // The view belongs to a base class and would outlive this class's members. Dropping it
        // first keeps the scene from using the services and the backend after they are destroyed.
        view.reset();
        Theme::instance().setDark(false);
        language(u"en"_s);
    }
    // Loads the page's own texts and the toolkit's together, so that both follow the same locale.
    // An unknown setting fails the test before anything is loaded.
    static void language(const QString &setting) {
        const auto locale = Locale::fromSettingText(setting);
        ASSERT_TRUE(locale);
        AppLocalizations::load(*locale);
        ToolkitLocalizations::load(*locale);
    }
    void show() {
        ASSERT_TRUE(showScene({.path = pelko::testing::qTreePath(PELKO_RESCUE_SCENE),
                               .properties = {{u"services"_s, QVariant::fromValue(&services)}},
                               .rootFollowsWindow = false}));
        // The scene is ready once its import button can be found; clicks before that would have no
        // target.
        ASSERT_TRUE(settleUntil([this] { return item("rescueImport") != nullptr; }));
    }

    ScriptedRescue backend;
    QString clipboard;
    // The clipboard is read when the page asks for it, so a test may fill it after show().
    RescueServices services{backend, [this] { return clipboard; }};
};

// The run is held before the click, otherwise it could end before the disabled state is seen. The
// field is empty, so the click pastes the clipboard and imports it.
TEST_F(RescuePageTest, BusyDisablesAllThreeControls) {
    show();
    backend.hold = true;
    clipboard = backend.good;
    click("rescueImport");
    ASSERT_TRUE(settleUntil([this] { return !item("rescueImport")->isEnabled(); }));
    EXPECT_FALSE(item("rescueAuto")->isEnabled());
    EXPECT_FALSE(item("rescuePaste")->isEnabled());
    backend.hold = false;
    // The result item is the sign that the run is over; the controls are checked after it, when
    // they must be enabled again.
    ASSERT_TRUE(settleUntil([this] { return item("rescueResult") != nullptr; }));
    EXPECT_TRUE(item("rescueImport")->isEnabled());
    EXPECT_EQ(item("rescueResultText")->property("text").toString(), kOk);
    EXPECT_TRUE(item("rescueCode")->property("text").toString().isEmpty());
}

// Takes the idle and the refused picture for each of the three settings, and the recovered one for
// light alone. Theme and language are set before show(), so each scene is built with them.
TEST_F(RescuePageTest, Pictures) {
    const std::pair<const char *, QString> cases[] = {{"light", u"en"_s}, {"dark", u"en"_s}, {"fa", u"fa"_s}};
    for (const auto &[name, setting] : cases) {
        SCOPED_TRACE(name);
        const QString suffix = QString::fromLatin1(name);
        Theme::instance().setDark(suffix == u"dark"_s);
        language(setting);
        show();
        picture(u"rescue_idle_"_s + suffix);
        // A refused code stays in the field under the failure card.
        item("rescueCode")->setProperty("text", u"PR1-9f2c-expired"_s);
        click("rescueImport");
        ASSERT_TRUE(settleUntil([this] { return item("rescueResult") != nullptr; }));
        picture(u"rescue_refused_"_s + suffix);
        if (suffix != u"light"_s) continue;
        item("rescueCode")->setProperty("text", backend.good);
        click("rescueImport");
        // The refusal's card may still be on screen, so waiting for the card alone could pass at
        // once. The wait is for the text to begin with "Recovered".
        ASSERT_TRUE(settleUntil([this] {
            return item("rescueResultText") &&
                   item("rescueResultText")->property("text").toString().startsWith(u"Recovered"_s);
        }));
        picture(u"rescue_recovered_light"_s);
    }
}

}  // namespace
