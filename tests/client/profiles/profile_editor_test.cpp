// The profile editor without a screen: the field rules (the interval's edge
// values and the count a duration cannot hold), the three ways a save goes,
// a profile deleted meanwhile staying deleted, leaving with pending content,
// and the text editor's round trip.

#include "fake_profile_editor_actions.h"

#include "support/event_loop.h"
#include "views/profiles/profile_editor.h"
#include "views/profiles/profile_form.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The id is one of those EditorRig lists as stored. The address makes it a subscription, and the
// 24 hours show up in the interval field as 1440 minutes.
Profile subscription(bool autoUpdate = true) {
    Profile p;
    p.id = 7;
    p.label = u"work"_s;
    p.url = u"https://sub.example/a"_s;
    p.autoUpdate = autoUpdate;
    p.autoUpdateDuration = std::chrono::hours(24);
    return p;
}

// Without an address it counts as a local file. Auto update is on all the same, so the cases that
// ask nothing about it show that the missing address decides, not the switch.
Profile local() {
    Profile p;
    p.id = 8;
    p.label = u"file"_s;
    p.autoUpdate = true;
    p.autoUpdateDuration = 90min;
    return p;
}

// Members are built in the order they are declared: the actions come before the editor that takes
// them, and the spy comes after the editor it watches.
struct EditorRig {
    explicit EditorRig(Profile profile) : editor(std::move(profile), actions) {
        // Both fixture ids exist by default; a test clears the list to delete the profile under
        // the open editor.
        actions.stored = {7, 8};
        // Lets events posted while the editor was built run before the test makes its first
        // change.
        QCoreApplication::processEvents();
    }
    FakeProfileEditorActions actions;
    ProfileEditor editor;
    QSignalSpy closed{&editor, &ProfileEditor::closeRequested};
};

}  // namespace

TEST(ProfileForm, FieldRules) {
    EXPECT_EQ(ProfileForm::nameError({}), u"Please input the profile name"_s);
    EXPECT_EQ(ProfileForm::nameError(u"   "_s), QString());  // not trimmed
    EXPECT_EQ(ProfileForm::urlError({}), u"Please input the profile URL"_s);
    // Capitals in the scheme are refused, while the next line shows that a scheme other than http
    // passes.
    EXPECT_EQ(ProfileForm::urlError(u"HTTPS://a.example"_s), u"Please input a valid profile URL"_s);
    EXPECT_EQ(ProfileForm::urlError(u"ftp://a.example"_s), QString());

    const QString unreadable = u"Please input a valid interval time format"_s;
    // A duration counts microseconds in 64 bits: 9223372036854775807 / 60000000 is 153722867280.9,
    // so 153722867280 minutes still fit and one more does not. Blanks around the number, a sign
    // and hexadecimal digits are read, so "-0X1f" gives -31.
    const struct {
        const char *text;
        std::optional<qint64> minutes;  // none: refused as unreadable
    } intervals[] = {
        {"90", 90},
        {" -5 ", -5},
        {"0", 0},
        {"+7", 7},
        {"0x10", 16},
        {"-0X1f", -31},
        {"153722867280", 153722867280},    // the most minutes a duration holds
        {"-153722867280", -153722867280},  // and the fewest
        {"153722867281", std::nullopt},    // a signed 64-bit count whose microseconds overflow
        {"9223372036854775807", std::nullopt},
        {"9223372036854775808", std::nullopt},  // past the signed 64-bit range
        {"1.5", std::nullopt},
        {"0x", std::nullopt},
        {"12 3", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto &c : intervals) {
        SCOPED_TRACE(c.text);
        const auto read = ProfileForm::interval(QString::fromLatin1(c.text));
        if (c.minutes) {
            // Stops before the dereference below, which needs a value; the error text goes into
            // the failure message.
            ASSERT_TRUE(read.ok()) << read.error().toStdString();
            EXPECT_EQ(*read, std::chrono::minutes(*c.minutes));
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error(), unreadable);
        }
    }
    // An empty text has a message of its own, apart from the one for unreadable text.
    EXPECT_EQ(ProfileForm::interval({}).error(), u"Please enter the auto update interval time"_s);
}

TEST(ProfileEditor, AFailedCheckKeepsThePageAndStoresNothing) {
    EditorRig r(subscription());
    EXPECT_EQ(r.editor.property("interval").toString(), u"1440"_s);
    // Both fields are made wrong before one save, and both errors must show: the first failed
    // check does not hide the second.
    r.editor.setProperty("label", QString());
    r.editor.setProperty("interval", u"x"_s);
    r.editor.save();
    EXPECT_FALSE(r.editor.labelError().isEmpty());
    EXPECT_FALSE(r.editor.intervalError().isEmpty());
    EXPECT_TRUE(r.actions.puts.isEmpty());
    EXPECT_EQ(r.closed.size(), 0);
    // Auto update off hides the interval and its check.
    r.editor.setProperty("label", u"  "_s);
    r.editor.setProperty("autoUpdate", false);
    r.editor.save();
    // The name of two blanks passes, as names are not trimmed, so the profile is stored although
    // the interval text is still "x".
    ASSERT_EQ(r.actions.puts.size(), 1);
    EXPECT_EQ(r.actions.puts.first().autoUpdateDuration, std::chrono::hours(24));  // the unreadable text keeps it
    EXPECT_FALSE(r.actions.puts.first().autoUpdate);
    EXPECT_EQ(r.closed.size(), 1);
}

// No answer is given anywhere in this test: the put and the close have both happened by the time
// save returns.
TEST(ProfileEditor, EditsWithoutANewAddressOrFileAreStoredAtOnce) {
    EditorRig r(local());
    r.editor.setProperty("label", u"renamed"_s);
    r.editor.save();
    ASSERT_EQ(r.actions.puts.size(), 1);
    EXPECT_EQ(r.actions.puts.first().label, u"renamed"_s);
    EXPECT_EQ(r.actions.puts.first().autoUpdateDuration, 90min);  // a local profile keeps its interval
    EXPECT_TRUE(r.actions.updates.isEmpty());
    EXPECT_EQ(r.closed.size(), 1);
}

// The page closes first, the update starts after a delay, and its outcome decides what is stored.
// A good download leaves no put from the editor; a failed one puts the other edits with the old
// address.
TEST(ProfileEditor, ANewAddressDownloadsAfterThePageClosed) {
    const struct {
        const char *name;
        QString error;
        bool deletedMeanwhile;
        int puts;
        QStringList told;
    } cases[] = {
        {"downloaded", {}, false, 0, {}},
        {"failed: the other edits stay and a dialog says why", u"404"_s, false, 1, {u"tip: 404"_s}},
        {"deleted before the download", {}, true, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditorRig r(subscription());
        r.editor.setProperty("label", u"new name"_s);
        r.editor.setProperty("url", u"https://sub.example/b"_s);
        r.editor.save();
        EXPECT_EQ(r.closed.size(), 1);
        EXPECT_TRUE(r.actions.updates.isEmpty());  // not before the delay
        // From here exists answers false, so the update still waiting for its delay must not
        // start.
        if (c.deletedMeanwhile) r.actions.stored.clear();
        if (c.deletedMeanwhile) {
            // Waits twice the delay, long enough for an update to have shown itself if one were
            // coming.
            spinFor(ProfileEditor::kUpdateDelayMs * 2ms);
            EXPECT_TRUE(r.actions.updates.isEmpty());
        } else {
            ASSERT_TRUE(spinUntil([&] { return r.actions.updating(); }));
            EXPECT_EQ(r.actions.updates.first().url, u"https://sub.example/b"_s);
            EXPECT_EQ(r.actions.updates.first().label, u"new name"_s);
            // The checks below run without turning the event loop again, so the editor has to
            // finish its handling within this call.
            r.actions.answerUpdate(c.error);
        }
        ASSERT_EQ(r.actions.puts.size(), c.puts);
        if (c.puts > 0) {
            // The address goes back to the one that was stored, since the new one brought no file,
            // while the new name is kept.
            EXPECT_EQ(r.actions.puts.first().url, u"https://sub.example/a"_s);
            EXPECT_EQ(r.actions.puts.first().label, u"new name"_s);
        }
        EXPECT_EQ(r.actions.told, c.told);
    }
}

// Walks the steps in order: the question about auto update, the write through saveFile, the put
// and the close. The question comes up for a subscription and not for a local file.
TEST(ProfileEditor, PendingContentIsCheckedWrittenThenStored) {
    const struct {
        const char *name;
        Profile profile;
        std::optional<bool> disableAutoUpdate;  // none: not asked
        bool deletedMeanwhile;
        bool refused;
    } cases[] = {
        {"subscription, auto update turned off", subscription(), true, false, false},
        {"subscription, auto update kept", subscription(), false, false, false},
        {"local file: nothing asked", local(), std::nullopt, false, false},
        {"deleted while writing: not brought back", local(), std::nullopt, true, false},
        {"refused by the engine: the page stays", local(), std::nullopt, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditorRig r(c.profile);
        // The text is eleven bytes long, counting the line break, which is the "11 bytes" expected
        // below.
        r.editor.takeEditedText(u"mode: rule\n"_s);
        EXPECT_TRUE(r.editor.pending());
        EXPECT_EQ(r.editor.fileText(), u"11 bytes"_s);
        r.editor.save();
        if (c.disableAutoUpdate) {
            ASSERT_EQ(r.actions.asked,
                      QStringList{u"tip: The profile has been modified. Do you want to disable auto update?"_s});
            r.actions.answerConfirm(*c.disableAutoUpdate);
        }
        EXPECT_TRUE(r.actions.asked.size() == (c.disableAutoUpdate ? 1 : 0));
        ASSERT_EQ(r.actions.saved, QList<QByteArray>{"mode: rule\n"});
        // The switch is already changed in the profile handed to saveFile. Where nothing was
        // asked, value_or gives false and auto update stays on.
        EXPECT_EQ(r.actions.savedProfiles.first().autoUpdate, !c.disableAutoUpdate.value_or(false));
        // The write has started but is not answered yet, so the deletion falls between the two.
        if (c.deletedMeanwhile) r.actions.stored.clear();
        Profile written = r.actions.savedProfiles.first();
        written.lastUpdateDate = QDateTime::currentDateTime();
        r.actions.answerSave(c.refused ? Result<Profile>::error(u"bad yaml"_s) : Result<Profile>::success(written));
        // The conditional binds looser than the "or", so this reads (deleted or refused) ? 0 : 1.
        EXPECT_EQ(r.actions.puts.size(), c.deletedMeanwhile || c.refused ? 0 : 1);
        // A deleted profile still closes the page; a refused write is what keeps it open.
        EXPECT_EQ(r.closed.size(), c.refused ? 0 : 1);
        EXPECT_EQ(r.actions.told, c.refused ? QStringList{u"tip: bad yaml"_s} : QStringList{});
    }
}

TEST(ProfileEditor, LeavingWithPendingContentAsks) {
    {
        // With nothing pending, leaving closes the page at once and asks nothing.
        EditorRig r(local());
        r.editor.leave();
        EXPECT_TRUE(r.actions.asked.isEmpty());
        EXPECT_EQ(r.closed.size(), 1);
    }
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        EditorRig r(local());
        // Replaces the fake's empty choice. pickFile finishes without waiting, so the content is
        // pending as soon as upload returns.
        r.actions.picked = Result<std::optional<QByteArray>>::success(QByteArray("a: 1\n"));
        r.editor.upload();
        ASSERT_TRUE(r.editor.pending());
        r.editor.leave();
        EXPECT_EQ(r.actions.asked, QStringList{u"tip: The file has been modified. Do you want to save the changes?"_s});
        // Yes writes the content and closes after the write is answered; no drops it and closes
        // straight away.
        r.actions.answerConfirm(save);
        if (save) {
            ASSERT_EQ(r.actions.saved, QList<QByteArray>{"a: 1\n"});
            r.actions.answerSave(Result<Profile>::success(local()));
        } else {
            EXPECT_TRUE(r.actions.saved.isEmpty());
            EXPECT_FALSE(r.editor.pending());
        }
        EXPECT_EQ(r.closed.size(), 1);
    }
}

TEST(ProfileEditor, TheTextEditorRoundTrip) {
    EditorRig r(local());
    // Handed out by readFile, so the first opening shows this text under the profile's label.
    r.actions.fileText = u"a: 1\n"_s;
    QSignalSpy opened(&r.editor, &ProfileEditor::editorRequested);
    QSignalSpy accepted(&r.editor, &ProfileEditor::editorAccepted);
    QSignalSpy leave(&r.editor, &ProfileEditor::editorLeaveAnswered);
    r.editor.editFile();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{u"file"_s, u"a: 1\n"_s}));

    // Unchanged: the editor closes without a question.
    r.editor.askLeaveEditor(u"file"_s, u"a: 1\n"_s);
    // takeFirst also removes the entry, so the next answer is found at the front again.
    EXPECT_EQ(leave.takeFirst(), QVariantList{true});
    EXPECT_TRUE(r.actions.asked.isEmpty());

    // Changed, then saved: the engine refuses once, takes it the second time.
    r.editor.checkEditedText(u"a: [\n"_s);
    // The check itself succeeds and carries the engine's complaint as its text; an empty text, as
    // used further down, means the content was accepted.
    r.actions.answerCheck(Result<QString>::success(u"yaml: line 1"_s));
    EXPECT_EQ(r.actions.told, QStringList{u"tip: yaml: line 1"_s});
    EXPECT_EQ(accepted.size(), 0);
    r.editor.askLeaveEditor(u"file"_s, u"a: 2\n"_s);
    EXPECT_EQ(r.actions.asked, QStringList{u"file: Do you want to cache the changes?"_s});
    r.actions.answerConfirm(true);
    // Yes does not let the editor leave yet: a check of the text begins, and editorAccepted
    // follows once that check is answered without complaint.
    EXPECT_EQ(leave.takeFirst(), QVariantList{false});
    r.actions.answerCheck(Result<QString>::success({}));
    ASSERT_EQ(accepted.size(), 1);
    // The test plays the part of the page here, handing the accepted text back to the profile
    // editor.
    r.editor.takeEditedText(u"a: 2\n"_s);
    EXPECT_TRUE(r.editor.pending());

    // The second opening shows the kept text without reading the file again.
    r.editor.editFile();
    EXPECT_EQ(opened.last(), (QVariantList{u"file"_s, u"a: 2\n"_s}));
    // The one read is from the first opening; the pending text served the second.
    EXPECT_EQ(r.actions.reads, 1);
}
