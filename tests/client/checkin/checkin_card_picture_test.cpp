// The check-in card in each of its looks (to claim, claiming, claim failed,
// claimed and waiting for a connection, limit reached) over scripted
// backends, pictured light, dark and Persian right to left and compared with
// reference/.

#include "app/container_fixture.h"
#include "l10n/app_localizations.h"
#include "l10n/toolkit_localizations.h"
#include "page_rig.h"
#include "render_settle.h"
#include "render_support.h"
#include "support/accessible_tree.h"
#include "views/checkin/checkin_backend.h"
#include "views/checkin/checkin_services.h"
#include "views/checkin/daily_checkin_model.h"
#include "widgets/theme.h"
#include "support/qt_tree_path.h"
#include "support/quick_ring.h"
#include "support/quick_view.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

// Shows the check-in cards in one QML scene and checks their accessible tree, the keyboard's path
// after a claim, and their pictures. Each card has a CheckinServices over its own PictureCheckin,
// whose status fixes the look, except that claiming and claim failed appear only after press().
// show() hands the services to the scene and waits for the first five cards; card(i) then finds
// the model through the item's "model" property. Theme and language are shared by the whole
// process, so the fixture's destructor sets them back to light and English.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::render::settleUntil;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// The amounts are in bytes and the streak is a count. The feature flag is fixed to true, since a
// card whose status is disabled would hide and never satisfy show().
Json statusJson(bool today, qint64 streak, qint64 granted, qint64 cap, qint64 next, qint64 reward) {
    return Json{{"enabled", true},         {"checked_in_today", today},
                {"streak", streak},        {"period_granted_bytes", granted},
                {"period_cap_bytes", cap}, {"next_reward_bytes", next},
                {"reward_bytes", reward}};
}

// One status; a claim fails (or gives `answer`), or with `hold` stays out
// until released.
class PictureCheckin final : public CheckinBackend {
public:
    // Leaves _answer empty, which the card takes as a claim that got no answer, so pressing it
    // leads to the failed look unless hold keeps the claim out.
    explicit PictureCheckin(Json status, bool hold = false) : _status(std::move(status)), _hold(hold) {}
    PictureCheckin(Json status, GwResult answer)
        : _status(std::move(status)), _hold(false), _answer(std::move(answer)) {}
    [[nodiscard]] bool hasAccount() const override { return true; }
    QCoro::Task<std::optional<Json>> remoteConfig() override {
        co_return std::optional<Json>(std::in_place, Json{{"checkin_enabled", true}});
    }
    QCoro::Task<std::optional<Json>> status() override { co_return std::optional<Json>(_status); }
    // With hold set, it looks at released every 10 ms and answers after the flag turns true. The
    // coroutine reads this object's fields, so the backend has to outlive a held claim.
    QCoro::Task<std::optional<GwResult>> claim() override {
        while (_hold && !released) co_await QCoro::sleepFor(10ms);
        co_return _answer;
    }
    // One fixed id is enough here, because report() drops the steps it is given.
    [[nodiscard]] QString newFlowId() override { return u"00000000000000000000000000000001"_s; }
    QCoro::Task<> report(ReportStep) override { co_return; }
    void flushReports() override {}

    bool released = false;

private:
    Json _status;
    bool _hold;
    std::optional<GwResult> _answer;
};

class CheckinPictureTest : public ::testing::Test, public pelko::testing::PageRig {
protected:
    CheckinPictureTest()
        : PageRig({pelko::testing::qTreePath(PELKO_CHECKIN_REFERENCE),
                   pelko::testing::qTreePath(PELKO_CHECKIN_ARTIFACTS)}) {
        DailyCheckinModel::Road road;
        // The order of this list gives the card numbers used throughout: 0 to claim, 1 claiming, 2
        // failed, 3 claimed, 4 limit reached. A service appended later by a test becomes card 5.
        for (auto *b : {&toClaim, &claiming, &failed, &claimed, &limit})
            services.push_back(std::make_unique<CheckinServices>(*b, fx.c(), fx.debouncer, road));
    }
    // The view goes first because its scene shows objects owned by services, which are destroyed
    // after this body. Setting released lets the held claim leave its loop when it next wakes.
    ~CheckinPictureTest() override {
        view.reset();
        claiming.released = true;
        Theme::instance().setDark(false);
        language(u"en"_s);
    }
    // Loads the application's texts and the toolkit's together, so one picture cannot mix two
    // languages. An unknown setting fails the ASSERT and leaves the current texts in place.
    static void language(const QString &setting) {
        const auto locale = Locale::fromSettingText(setting);
        ASSERT_TRUE(locale);
        AppLocalizations::load(*locale);
        ToolkitLocalizations::load(*locale);
    }
    // Gives null while the item does not exist yet or its model is of another type, so waiting
    // code must test the pointer before using it.
    DailyCheckinModel *card(int i) const {
        QQuickItem *c = anyItem(u"checkinCard_"_s + QString::number(i));
        return c ? qobject_cast<DailyCheckinModel *>(c->property("model").value<QObject *>()) : nullptr;
    }
    void show() {
        QList<QObject *> cards;
        for (const auto &s : services) cards.append(s.get());
        ASSERT_TRUE(showScene({.path = pelko::testing::qTreePath(PELKO_CHECKIN_SCENE),
                               .properties = {{u"cards"_s, QVariant::fromValue(cards)}},
                               .rootFollowsWindow = false}));
        ASSERT_TRUE(settleUntil([this] {
            // Covers the five standing cards and no more; a test that adds a sixth has to wait for
            // that one itself.
            for (int i = 0; i < 5; ++i)
                if (!card(i) || !card(i)->shown()) return false;
            return true;
        }));
    }

    // Members are destroyed in reverse order: the services first, then the backends and the
    // container that they refer to.
    ContainerFixture fx;
    PictureCheckin toClaim{statusJson(false, 3, 0, 0, 100 * kMiB, 0)};
    // 1610612736 bytes is 1.5 times 1073741824, so this card offers 1.5 GB.
    PictureCheckin claiming{statusJson(false, 3, 0, 0, 1610612736, 0), true};
    PictureCheckin failed{statusJson(false, 6, 0, 0, 2147483648, 0)};
    PictureCheckin claimed{statusJson(true, 12, 0, 0, 0, 300 * kMiB)};
    // Granted equals the cap at 3221225472 bytes, with no next reward and no claim today, which
    // together make the limit look.
    PictureCheckin limit{statusJson(false, 30, 3221225472, 3221225472, 0, 0)};
    std::vector<std::unique_ptr<CheckinServices>> services;
};

// A screen reader hears the card as a group named by its headline that says
// the reward, with its button beside, in each of its looks.
TEST_F(CheckinPictureTest, TheCardIsANamedGroupThatSaysItsReward) {
    namespace a11y = pelko::testing::a11y;
    a11y::activate();
    show();
    const QList<a11y::Node> nodes = a11y::tree(*view);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const a11y::Node *group = a11y::byObjectName(nodes, u"checkinCard_"_s + QString::number(i));
        ASSERT_NE(group, nullptr) << a11y::describe(nodes);
        EXPECT_EQ(group->role, QAccessible::Grouping);
        EXPECT_EQ(group->name, card(i)->headline());
        EXPECT_EQ(group->description, card(i)->subtitle());
        ASSERT_FALSE(card(i)->subtitle().isEmpty());
        EXPECT_NE(a11y::byRoleAndName(nodes, QAccessible::StaticText, card(i)->subtitle()), nullptr);
    }
    // The first offers 100 MB, the fourth gave 300 MB.
    const a11y::Node *offer = a11y::byObjectName(nodes, u"checkinCard_0"_s);
    const a11y::Node *given = a11y::byObjectName(nodes, u"checkinCard_3"_s);
    ASSERT_TRUE(offer && given);
    // Name and description are searched as one text, so the amount may stand in the headline or in
    // the subtitle.
    EXPECT_TRUE(QString(offer->name + offer->description).contains(u"100"_s)) << offer->name.toStdString();
    EXPECT_TRUE(QString(given->name + given->description).contains(u"300"_s)) << given->name.toStdString();
}

// Claim pressed from the keyboard, and the answer (the period's cap reached)
// greys the button for good: the keyboard goes on to the next control, named
// and with its ring, not to the page behind.
TEST_F(CheckinPictureTest, AClaimThatGreysTheButtonHandsTheKeyboardOn) {
    namespace a11y = pelko::testing::a11y;
    a11y::activate();
    // The refusal carries a status with granted equal to cap and nothing next, so the card moves
    // to its limit look and the button stays off after the claim has ended.
    GwResult capped;
    capped.code = 4203;
    capped.data = statusJson(false, 30, 3221225472, 3221225472, 0, 0);
    PictureCheckin backend(statusJson(false, 3, 0, 0, 100 * kMiB, 0), capped);
    services.push_back(std::make_unique<CheckinServices>(backend, fx.c(), fx.debouncer, DailyCheckinModel::Road{}));
    show();
    ASSERT_TRUE(settleUntil([this] { return card(5) && card(5)->shown() && card(5)->buttonEnabled(); }));
    view->requestActivate();
    QQuickItem *button = pelko::testing::quick::findItem(anyItem("checkinCard_5"), u"dailyCheckinButton"_s);
    ASSERT_NE(button, nullptr);
    // The Tab reason makes Qt Quick treat the focus as coming from the keyboard, which is what
    // calls for a focus ring.
    button->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Space);
    // The button is also off while a claim runs, so waiting for that alone could stop too early;
    // the claim must have ended as well.
    ASSERT_TRUE(settleUntil([this] { return !card(5)->claiming() && !card(5)->buttonEnabled(); }));
    EXPECT_FALSE(card(5)->buttonEnabled());
    QQuickItem *now = nullptr;
    EXPECT_TRUE(settleUntil([&] {
        now = view->activeFocusItem();
        return now && now != button && now->activeFocusOnTab() && now->isVisible() && now->isEnabled();
    })) << (now ? now->metaObject()->className() : "nothing");
    ASSERT_NE(now, nullptr);
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(now);
    ASSERT_NE(heard, nullptr);
    EXPECT_FALSE(heard->text(QAccessible::Name).isEmpty());
    const pelko::testing::quick::RingLook ring = pelko::testing::quick::ringLook(*view, *now);
    EXPECT_TRUE(ring.seen()) << ring.describe().toStdString();
}

TEST_F(CheckinPictureTest, Pictures) {
    const std::pair<const char *, QString> cases[] = {{"light", u"en"_s}, {"dark", u"en"_s}, {"fa", u"fa"_s}};
    for (const auto &[name, setting] : cases) {
        SCOPED_TRACE(name);
        Theme::instance().setDark(QString::fromLatin1(name) == u"dark"_s);
        language(setting);
        show();
        // The services outlive each view, so from the second picture on this card's first claim is
        // still held and pressing again starts no other. Card 2 fails afresh in each round.
        card(1)->press();
        card(2)->press();
        ASSERT_TRUE(settleUntil([this] { return card(2)->subtitleIsError() && card(1)->claiming(); }));
        pelko::testing::render::advance(400);
        picture(u"checkin_"_s + QString::fromLatin1(name));
        // Drops the scene so that the next round builds one under its own theme and language.
        view.reset();
    }
}

}  // namespace
