// The profiles page without a screen: the reorder arithmetic, the export's
// suggested name, the address check of the add dialog, the card texts, and
// the page over real cells with its actions faked (select, update all with
// its gathered failures, sync, delete, export, copy link, reorder).

#include "fake_profile_actions.h"

#include "common/date_time_ext.h"
#include "providers/app/view_cells.h"
#include "support/english_age_texts.h"
#include "support/event_loop.h"
#include "views/profiles/export_name.h"
#include "views/profiles/profile_order.h"
#include "views/profiles/profile_rows.h"
#include "views/profiles/profiles_page.h"
#include "views/profiles/url_check.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An empty address, the default, makes a local file.
Profile profile(qint64 id, const QString &label, const QString &url = {}) {
    Profile p;
    p.id = id;
    p.label = label;
    p.url = url;
    return p;
}

// Reduces a list to its labels, so an order can be compared without an equality on whole profiles.
QStringList labels(const QList<Profile> &profiles) {
    QStringList out;
    for (const Profile &p : profiles) out.append(p.label);
    return out;
}

// Three subscriptions and a local file, the second subscription current.
struct Rig {
    // The cells and the actions are declared before the page that is built from them, so they
    // exist when it starts and outlive it at the end.
    StateCell<QList<Profile>> profiles{QList<Profile>{
        profile(1, u"alpha"_s, u"https://a.example/sub"_s), profile(2, u"beta"_s, u"https://b.example"_s),
        profile(3, u"local"_s), profile(4, u"gamma"_s, u"https://c.example"_s)}};
    // Id 2 is beta, in row 1.
    StateCell<std::optional<qint64>> currentId{std::optional<qint64>(2)};
    ViewCells view;
    FakeProfileActions actions;
    ProfilesPage page{{profiles, currentId, view}, actions};

    // Finds the role number by its name, so the tests do not depend on how the roles are numbered.
    QVariant role(int row, std::string_view name) const {
        return page.data(page.index(row), ProfilesPage::roleOf(name));
    }
};

}  // namespace

// The target is a gap between rows, from 0 to the number of rows, counted while the moved row is
// still in place. Moving down therefore subtracts one: 0 to 2 removes "a" and puts it at index 1,
// giving b, a, c. Moving up needs no such step.
TEST(ProfileOrder, ADropMovesTheRowWithTheSlotCountedBeforeItLeft) {
    const QList<Profile> three{profile(1, u"a"_s), profile(2, u"b"_s), profile(3, u"c"_s)};
    struct Case {
        qsizetype from, to;
        QStringList expected;
    };
    const Case cases[] = {
        {0, 3, {u"b"_s, u"c"_s, u"a"_s}},                                     // first to the end: 3 becomes 2
        {0, 2, {u"b"_s, u"a"_s, u"c"_s}},                                     // one down
        {0, 1, {u"a"_s, u"b"_s, u"c"_s}},                                     // onto its own slot: unchanged
        {2, 0, {u"c"_s, u"a"_s, u"b"_s}},                                     // last to the top: no adjustment
        {1, 0, {u"b"_s, u"a"_s, u"c"_s}}, {-1, 0, {u"a"_s, u"b"_s, u"c"_s}},  // out of range: unchanged
        {0, 4, {u"a"_s, u"b"_s, u"c"_s}}, {3, 0, {u"a"_s, u"b"_s, u"c"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_EQ(labels(ProfileOrder::moved(three, c.from, c.to)), c.expected);
    }
}

TEST(ExportName, KeepsTheNameInsideTheChosenFolderAndVisible) {
    struct Case {
        QString label;
        QString expected;
    };
    const Case cases[] = {
        {u"My VPN"_s, u"My VPN"_s},
        {u"../../.bashrc"_s, u"bashrc"_s},
        {u"a/b\\c"_s, u"abc"_s},
        {u".hidden.yaml"_s, u"hidden.yaml"_s},
        {u"line\nbreak\ttab\u0007"_s, u"linebreaktab"_s},
        {u"/ .x"_s, u"x"_s},  // a blank left in front of a dot once the slash went
        {u"..."_s, u"42"_s},  // nothing left: the id
        {u""_s, u"42"_s},
        {u"v1.2 fast"_s, u"v1.2 fast"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(ExportName::forProfile(profile(42, c.label)), c.expected);
    }
}

// The text is judged untrimmed: a blank in front fails and one at the end passes. Three blanks are
// not empty, so they get the message about a url.
TEST(ProfileUrlCheck, ChecksTheTextAsTyped) {
    const QString empty = u"cannot be empty"_s;
    const QString notUrl = u"must be a url"_s;
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {u""_s, empty},
        {u"https://sub.example/x"_s, u""_s},
        {u"http://sub.example"_s, u""_s},
        {u"ftp://files.example/p.yaml"_s, u""_s},
        {u"https://sub.example/x "_s, u""_s},  // a blank at the end passes
        {u"HTTPS://sub.example"_s, notUrl},    // the scheme in capitals fails
        {u" https://sub.example"_s, notUrl},   // so does a blank before it
        {u"sub.example/x"_s, notUrl},
        {u"https:/sub.example"_s, notUrl},
        {u"   "_s, notUrl},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ProfileUrlCheck::error(c.text), c.expected);
    }
}

TEST(ProfileRow, CardTexts) {
    const EnglishAgeTexts ages;
    // Starts with a blank label and no update date, the two gaps a card has to fill in or leave
    // out.
    Profile sub = profile(1, u"  "_s, u"https://a.example"_s);
    EXPECT_EQ(ProfileRow::of(sub, 1, true, ages, u"forever"_s).label, u"1"_s);  // blank label: the id
    EXPECT_EQ(ProfileRow::of(sub, 1, true, ages, u"forever"_s).age, u""_s);     // never updated
    EXPECT_TRUE(ProfileRow::of(sub, 1, true, ages, u"forever"_s).current);
    // With no current id, no card is marked as the current one.
    EXPECT_FALSE(ProfileRow::of(sub, std::nullopt, false, ages, u"forever"_s).current);

    struct Case {
        const char *name;
        SubscriptionInfo info;
        // Upload and download together over the total, or -1 when there is nothing to show.
        double usage;
        QString text;
    };
    // Sizes count in steps of 1024: half a GiB up and one down make 1.5GB, and 1.5 / 100 is the
    // 0.015 expected below. The share is not capped, so 3 of 2 gives 1.5.
    const qint64 gib = qint64(1) << 30;
    const Case cases[] = {
        {"no total: nothing shown", {1, 2, 0, 0}, -1, u""_s},
        {"no expiry", {gib / 2, gib, 100 * gib, 0}, 0.015, u"1.5GB / 100GB · forever"_s},
        {"more than the total", {0, 3 * gib, 2 * gib, 0}, 1.5, u"3GB / 2GB · forever"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sub.subscriptionInfo = c.info;
        const ProfileRow row = ProfileRow::of(sub, std::nullopt, false, ages, u"forever"_s);
        EXPECT_DOUBLE_EQ(row.usage, c.usage);
        EXPECT_EQ(row.usageText, c.text);
    }
    // Noon local time keeps well away from midnight, so the day printed is the day built here.
    sub.subscriptionInfo = SubscriptionInfo{0, 1, 2, QDateTime(QDate(2030, 6, 1), QTime(12, 0)).toSecsSinceEpoch()};
    EXPECT_EQ(ProfileRow::of(sub, std::nullopt, false, ages, u"forever"_s).usageText, u"1B / 2B · 2030-06-01"_s);

    // A local file shows no usage even with a record.
    Profile file = profile(2, u"f"_s);
    // The total of 10 is not zero, so the missing address alone is what suppresses the usage.
    file.subscriptionInfo = SubscriptionInfo{1, 1, 10, 0};
    EXPECT_EQ(ProfileRow::of(file, std::nullopt, false, ages, u"forever"_s).usage, -1);
}

TEST(ProfilesPage, RowsFollowTheStoreTheCurrentIdAndEachBusyMarker) {
    Rig r;
    ASSERT_EQ(r.page.count(), 4);
    EXPECT_EQ(r.role(1, "label"), u"beta"_s);
    EXPECT_TRUE(r.role(1, "current").toBool());
    EXPECT_FALSE(r.role(2, "subscription").toBool());

    r.page.select(4);
    // The cell is written before select returns, whereas the rows catch up through the event loop,
    // which is why the next line waits.
    EXPECT_EQ(r.currentId.value(), 4);
    EXPECT_TRUE(spinUntil([&] { return r.role(3, "current").toBool(); }));
    EXPECT_FALSE(r.role(1, "current").toBool());

    // The marker's key is "profile_" followed by the id, so this one belongs to row 0 and leaves
    // the others idle.
    r.view.isUpdatingProvider(u"profile_1"_s).set(true);
    EXPECT_TRUE(spinUntil([&] { return r.role(0, "busy").toBool(); }));
    EXPECT_FALSE(r.role(1, "busy").toBool());

    r.profiles.set({profile(2, u"beta"_s, u"https://b.example"_s)});
    EXPECT_TRUE(spinUntil([&] { return r.page.count() == 1; }));
    EXPECT_EQ(r.role(0, "label"), u"beta"_s);
}

// Updates start without waiting for one another, and the failures are held back until the last one
// has ended. The answers come for 4, then 2, then 1, yet the report lists alpha before gamma: it
// follows the list and not the order of arrival.
TEST(ProfilesPage, UpdateAllRunsEverySubscriptionAtOnceAndGathersTheFailuresInListOrder) {
    Rig r;
    QSignalSpy failures(&r.page, &ProfilesPage::updateFailures);
    r.page.updateAll();
    EXPECT_TRUE(r.page.updatingAll());
    // All three started together; the local file is skipped.
    EXPECT_EQ(r.actions.updated, (QList<qint64>{1, 2, 4}));
    // The count stays at 3, so a second call does not start the same downloads again.
    r.page.updateAll();  // while it runs: nothing
    EXPECT_EQ(r.actions.updated.size(), 3);

    r.actions.answerUpdate(4, u"gamma is gone"_s);
    // An empty text is a success, so beta is missing from the report.
    r.actions.answerUpdate(2, QString());
    EXPECT_TRUE(r.page.updatingAll());
    EXPECT_EQ(failures.count(), 0);
    r.actions.answerUpdate(1, u"timed out"_s);
    ASSERT_EQ(failures.count(), 1);
    // The first emission's first argument: a list of maps with a label and a message.
    const QVariantList rows = failures.at(0).at(0).toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).toMap().value(u"label"_s), u"alpha"_s);
    EXPECT_EQ(rows.at(0).toMap().value(u"message"_s), u"timed out"_s);
    EXPECT_EQ(rows.at(1).toMap().value(u"label"_s), u"gamma"_s);
    EXPECT_FALSE(r.page.updatingAll());

    // Without a subscription it ends at once, with no dialog.
    r.profiles.set({profile(3, u"local"_s)});
    // Nothing waits for an answer here, so the run is over when the call returns, and the signal
    // count stays at 1.
    r.page.updateAll();
    EXPECT_FALSE(r.page.updatingAll());
    EXPECT_EQ(failures.count(), 1);
}

TEST(ProfilesPage, CardActions) {
    Rig r;
    // Sync and copy link are for subscriptions only.
    r.page.sync(3);
    r.page.copyLink(3);
    EXPECT_TRUE(r.actions.synced.isEmpty());
    EXPECT_TRUE(r.actions.clipboard.isEmpty());
    r.page.sync(1);
    r.page.copyLink(1);
    EXPECT_EQ(r.actions.synced, QList<qint64>{1});
    EXPECT_EQ(r.actions.clipboard, u"https://a.example/sub"_s);
    EXPECT_EQ(r.actions.notices, QStringList{u"Copy success"_s});
    r.actions.notices.clear();

    // Delete only after Confirm.
    r.page.remove(2);
    r.actions.answerConfirm(false);
    EXPECT_TRUE(r.actions.removed.isEmpty());
    // A refusal leaves nothing behind, so the same profile can be asked about again.
    r.page.remove(2);
    EXPECT_EQ(r.actions.confirmations.last(), u"tip: Are you sure you want to delete the current Profile?"_s);
    r.actions.answerConfirm(true);
    EXPECT_EQ(r.actions.removed, QList<qint64>{2});
}

TEST(ProfilesPage, ExportSaysWhatBecameOfTheFile) {
    Rig r;
    using Outcome = Result<std::optional<QString>>;
    struct Case {
        const char *name;
        Outcome outcome;
        bool cardGone;
        QStringList notices;
    };
    // A success without a path is a dialog the user cancelled, which gets no notice, unlike an
    // error, whose text is shown as it is.
    const Case cases[] = {
        {"saved", Outcome::success(u"/home/u/Downloads/alpha"_s), false, {u"Export Success"_s}},
        {"cancelled", Outcome::success(std::nullopt), false, {}},
        {"failed", Outcome::error(u"disk full"_s), false, {u"disk full"_s}},
        {"saved after the card went", Outcome::success(u"/x"_s), true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case keeps the recorded exports and notices of one out of the next.
        Rig rig;
        rig.page.exportFile(1);
        EXPECT_EQ(rig.actions.exported, QStringList{u"1 as alpha"_s});
        // The export is still waiting at this point. When it is answered, its card has gone, and
        // the page stays silent even about a success.
        if (c.cardGone) rig.profiles.set({});
        rig.actions.answerExport(c.outcome);
        EXPECT_EQ(rig.actions.notices, c.notices);
    }
}

// The text arrives some time after the request, so the page has to look for the card again before
// it opens anything.
TEST(ProfilesPage, APreviewOpensOnlyWhileItsCardIsThere) {
    for (const bool cardGone : {false, true}) {
        SCOPED_TRACE(cardGone);
        Rig r;
        QSignalSpy ready(&r.page, &ProfilesPage::previewReady);
        r.page.preview(3);
        EXPECT_EQ(r.actions.previewed, QList<qint64>{3});
        // Removes the card between the request and its answer.
        if (cardGone) r.profiles.set({});
        r.actions.answerPreview(u"mode: rule\n"_s);
        ASSERT_EQ(ready.size(), cardGone ? 0 : 1);
        if (!cardGone) {
            // The signal carries the card's label, for the title, and then the text.
            EXPECT_EQ(ready.first(), (QVariantList{u"local"_s, u"mode: rule\n"_s}));
        }
    }
}

TEST(ProfilesPage, TheReorderSheetWorksOnACopyHandedOnOnlyByTheCheck) {
    Rig r;
    // Takes a fresh copy of the stored list. The moves below change that copy, and the store keeps
    // its order.
    r.page.beginReorder();
    // Four rows have five gaps, 0 to 4, so 4 stands for the place after the last row.
    r.page.moveInReorder(0, 4);  // the first to the end
    EXPECT_EQ(r.page.reorderLabels(), (QStringList{u"beta"_s, u"local"_s, u"gamma"_s, u"alpha"_s}));
    EXPECT_EQ(labels(r.profiles.value()), (QStringList{u"alpha"_s, u"beta"_s, u"local"_s, u"gamma"_s}));
    // Closed another way: the next opening starts from the store again.
    r.page.beginReorder();
    EXPECT_EQ(r.page.reorderLabels(), (QStringList{u"alpha"_s, u"beta"_s, u"local"_s, u"gamma"_s}));
    // Takes gamma from the end to the top of the fresh copy; alpha leads the other three, so no
    // trace of the first move is left.
    r.page.moveInReorder(3, 0);
    r.page.commitReorder();
    // The actions receive the whole list in its new order, in one call.
    ASSERT_EQ(r.actions.reorders.size(), 1);
    EXPECT_EQ(labels(r.actions.reorders.first()), (QStringList{u"gamma"_s, u"alpha"_s, u"beta"_s, u"local"_s}));
}
