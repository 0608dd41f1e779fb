// The update checker's dialogs over a page: the offer's answers, the
// progress dialog closed by its own handle while another dialog lies over
// it, and pictures of the offer (optional and required) and of the progress
// (a share, and no total) in light, dark and Persian right to left.

#include "l10n/app_localizations.h"
#include "l10n/toolkit_localizations.h"
#include "page_rig.h"
#include "render_settle.h"
#include "render_support.h"
#include "views/update/update_dialogs.h"
#include "widgets/theme.h"
#include "support/qt_tree_path.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Drives one UpdateDialogs object through a real QML scene: the fixture hands it to the scene as a
// property, a test calls ask or showProgress, waits until the named item appears, clicks it and
// then reads the result. The task from ask is awaited after its dialog has gone, while the handle
// from showProgress closes its dialog when it is reset. Theme and language are shared by the whole
// process, so the fixture puts both back at the end. The plugin imports link the static QML
// modules into the test binary.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using pelko::testing::render::settleUntil;

namespace {

// The flag changes three things together: a required offer gains a closing paragraph, keeps its
// cancel text at the default and is not dismissible. The tests rely on that untouched cancel text
// to leave out the updateLater button.
UpdateQuestion offer(bool force) {
    UpdateQuestion q;
    q.title = u"Update available"_s;
    q.body = u"Version 2.1.0 is available.\n\nFaster start, fewer reconnects."_s;
    if (force) q.body += u"\n\nThis update is required to keep using the app."_s;
    q.confirm = u"Update now"_s;
    if (!force) q.cancel = u"Later"_s;
    q.dismissible = !force;
    return q;
}

class UpdateDialogsTest : public ::testing::Test, public pelko::testing::PageRig {
protected:
    UpdateDialogsTest()
        : PageRig(
              {pelko::testing::qTreePath(PELKO_UPDATE_REFERENCE), pelko::testing::qTreePath(PELKO_UPDATE_ARTIFACTS)}),
          dialogs(UpdateDialogs::Deps{}) {}
    ~UpdateDialogsTest() override {
        // The scene holds a plain pointer to dialogs, a member that is destroyed right after this
        // body, while the view comes from the PageRig base and would outlive it. Dropping the view
        // first keeps QML from reading a dead object.
        view.reset();
        Theme::instance().setDark(false);
        language(u"en"_s);
    }
    // A failed ASSERT leaves only this helper, not the test that called it. It is static and
    // touches no fixture state, so the destructor can use it too.
    static void language(const QString &setting) {
        const auto locale = Locale::fromSettingText(setting);
        ASSERT_TRUE(locale);
        AppLocalizations::load(*locale);
        ToolkitLocalizations::load(*locale);
    }
    // Call it after the theme and language are set and before opening a dialog: without a page,
    // ask and showProgress open nothing.
    void show() {
        ASSERT_TRUE(showScene({.path = pelko::testing::qTreePath(PELKO_UPDATE_SCENE),
                               .properties = {{u"dialogs"_s, QVariant::fromValue(&dialogs)}},
                               .rootFollowsWindow = false}));
        pelko::testing::render::advance(100);
    }

    UpdateDialogs dialogs;
};

TEST_F(UpdateDialogsTest, TheOfferAnswersWithItsButtonsAndARequiredOneHasNoLater) {
    // No page: nothing opens and the question counts as dismissed.
    auto unseen = dialogs.ask(offer(false));
    // No click is needed here because the task finishes by itself. The empty answer is distinct
    // from false, which means the later button was pressed.
    EXPECT_EQ(QCoro::waitFor(std::move(unseen)), std::nullopt);
    EXPECT_EQ(dialogs.showProgress(u"t"_s, u"c"_s, {}), nullptr);

    show();
    struct Case {
        const char *name;
        bool force;
        const char *button;
        std::optional<bool> answer;
    };
    const Case cases[] = {{"update now", false, "updateNow", true},
                          {"later", false, "updateLater", false},
                          {"required", true, "updateNow", true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        auto asked = dialogs.ask(offer(k.force));
        // Both kinds of offer have updateNow, so waiting for it proves the dialog is built. Only
        // then does a missing updateLater mean the button was left out rather than not there yet.
        ASSERT_TRUE(settleUntil([this] { return item("updateNow") != nullptr; }));
        EXPECT_EQ(item("updateLater") != nullptr, !k.force);
        click(k.button);
        // The old dialog must be gone before the next round, or that round's wait for updateNow
        // would be met by this one's button.
        ASSERT_TRUE(settleUntil([this] { return item("updateOfferDialog") == nullptr; }));
        EXPECT_EQ(QCoro::waitFor(std::move(asked)), k.answer);
    }
}

TEST_F(UpdateDialogsTest, TheProgressDialogClosesByItsOwnHandleAndCancelReachesTheChecker) {
    show();
    // The cancel handler captures this by reference, so it is declared before the progress handle
    // and outlives it.
    int cancels = 0;
    auto progress = dialogs.showProgress(u"Downloading update…"_s, u"Cancel"_s, [&cancels] { ++cancels; });
    ASSERT_TRUE(settleUntil([this] { return item("updateProgressDialog") != nullptr; }));
    // A negative value stands for an unknown total and shows an ellipsis; 0.5 is a share of one
    // and shows as 50%.
    progress->setValue(-1);
    EXPECT_EQ(dialogs.progressText(), u"…"_s);
    progress->setValue(0.5);
    EXPECT_EQ(dialogs.progressText(), u"50%"_s);
    click("updateProgressCancel");
    EXPECT_EQ(cancels, 1);
    // The cancel button does not close it: the checker does, once the download stopped.
    EXPECT_NE(item("updateProgressDialog"), nullptr);

    // Another dialog over it: closing the progress leaves that one open.
    auto asked = dialogs.ask(offer(false));
    ASSERT_TRUE(settleUntil([this] { return item("updateOfferDialog") != nullptr; }));
    progress.reset();
    ASSERT_TRUE(settleUntil([this] { return item("updateProgressDialog") == nullptr; }));
    EXPECT_NE(item("updateOfferDialog"), nullptr);
    // The offer must still take clicks and give its answer after the dialog beneath it was closed.
    click("updateLater");
    ASSERT_TRUE(settleUntil([this] { return item("updateOfferDialog") == nullptr; }));
    EXPECT_EQ(QCoro::waitFor(std::move(asked)), false);
}

// Each of the three rounds takes an optional offer and a half-done progress; the light round adds
// the required offer and the unknown total, which makes 3 * 2 + 2 = 8 pictures.
TEST_F(UpdateDialogsTest, Pictures) {
    const std::pair<const char *, QString> cases[] = {{"light", u"en"_s}, {"dark", u"en"_s}, {"fa", u"fa"_s}};
    for (const auto &[name, setting] : cases) {
        SCOPED_TRACE(name);
        const QString suffix = QString::fromLatin1(name);
        Theme::instance().setDark(suffix == u"dark"_s);
        language(setting);
        show();
        auto optional = dialogs.ask(offer(false));
        ASSERT_TRUE(settleUntil([this] { return item("updateOfferDialog") != nullptr; }));
        picture(u"update_offer_"_s + suffix);
        click("updateLater");
        ASSERT_TRUE(settleUntil([this] { return item("updateOfferDialog") == nullptr; }));
        // The answer is of no interest here; awaiting it lets the task finish before the next
        // dialog opens.
        QCoro::waitFor(std::move(optional));

        auto progress = dialogs.showProgress(u"Downloading update…"_s, u"Cancel"_s, [] {});
        // Set before the wait, so the picture already shows the half-done state.
        progress->setValue(0.5);
        ASSERT_TRUE(settleUntil([this] { return item("updateProgressDialog") != nullptr; }));
        picture(u"update_progress_"_s + suffix);
        progress.reset();
        ASSERT_TRUE(settleUntil([this] { return item("updateProgressDialog") == nullptr; }));
        if (suffix != u"light"_s) continue;

        auto required = dialogs.ask(offer(true));
        ASSERT_TRUE(settleUntil([this] { return item("updateOfferDialog") != nullptr; }));
        picture(u"update_required_light"_s);
        click("updateNow");
        ASSERT_TRUE(settleUntil([this] { return item("updateOfferDialog") == nullptr; }));
        QCoro::waitFor(std::move(required));
        progress = dialogs.showProgress(u"Downloading update…"_s, u"Cancel"_s, [] {});
        progress->setValue(-1);
        ASSERT_TRUE(settleUntil([this] { return item("updateProgressDialog") != nullptr; }));
        picture(u"update_progress_unknown_light"_s);
        progress.reset();
    }
}

}  // namespace
