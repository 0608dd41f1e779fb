// The card backends: memory polling and its end, the legend rule and card
// heights, what each switch and mode choice writes, and that each card hears
// only the cell it shows.

#include "app/container_fixture.h"

#include "common/completer.h"
#include "views/dashboard/cards/memory_info_model.h"
#include "views/dashboard/cards/mode_card_models.h"
#include "views/dashboard/cards/status_card_models.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// An engine and a window under the test's hand: frames are drawn when the
// test says so, and each memory request waits for the test's answer.
struct MemoryRig {
    MemoryRig() {
        MemoryInfoModel::Ports ports;
        ports.ownMemory = [this] { return own; };
        ports.engineAttached = [this] { return attached; };
        ports.engineMemory = [this]() -> QCoro::Task<qint64> {
            ++engineAsks;
            Completer<qint64> answer;
            answers.push_back(answer);
            co_return co_await answer;
        };
        ports.requestGc = [this] { ++gcs; };
        ports.afterNextFrame = [this](std::function<void()> fn) { frames.push_back(std::move(fn)); };
        model = std::make_unique<MemoryInfoModel>(std::move(ports));
    }
    // Draws a frame: runs what waited for it.
    void frame() {
        auto pending = std::exchange(frames, {});
        for (auto &fn : pending) fn();
    }
    void answer(qint64 bytes) {
        auto pending = std::exchange(answers, {});
        for (auto &a : pending) a.complete(bytes);
    }

    pelko::testing::FakeClock clock;
    qint64 own = 100 * 1024 * 1024;
    bool attached = true;
    int engineAsks = 0;
    int gcs = 0;
    std::vector<std::function<void()>> frames;
    std::vector<Completer<qint64>> answers;
    std::unique_ptr<MemoryInfoModel> model;
};

}  // namespace

TEST(MemoryCard, ReadsAfterAFrameThenTwoSecondsAfterStoring) {
    MemoryRig rig;
    EXPECT_EQ(rig.model->valueText(), u"0"_s);  // nothing read yet
    auto poll = rig.model->startPolling();
    EXPECT_EQ(rig.engineAsks, 0);  // not before a frame is drawn
    rig.frame();
    ASSERT_EQ(rig.engineAsks, 1);
    EXPECT_EQ(rig.clock.activeTimers(), 1);  // only the engine wait's backstop
    rig.answer(28 * 1024 * 1024);
    EXPECT_EQ(rig.model->memory(), 128 * 1024 * 1024);
    EXPECT_EQ(rig.model->valueText() + rig.model->unitText(), u"128MB"_s);

    // The next reading waits 2 s from the store, then for a frame.
    rig.clock.advance(1999ms);
    EXPECT_TRUE(rig.frames.empty());
    rig.clock.advance(1ms);
    ASSERT_EQ(rig.frames.size(), 1u);
    EXPECT_EQ(rig.engineAsks, 1);  // no frame drawn (a hidden window): no reading
    rig.attached = false;          // the engine link dropped: the client alone
    rig.frame();
    EXPECT_EQ(rig.model->memory(), 100 * 1024 * 1024);
    EXPECT_EQ(rig.engineAsks, 1);

    rig.model->press();
    EXPECT_EQ(rig.gcs, 1);
}

TEST(MemoryCard, ARemovedCardStopsPolling) {
    struct Case {
        const char *name;
        bool removeWhileEngineAnswers;  // else: removed during the 2 s pause
    };
    for (const Case &c : {Case{"during the engine's answer", true}, Case{"during the pause", false}}) {
        SCOPED_TRACE(c.name);
        MemoryRig rig;
        auto poll = rig.model->startPolling();
        rig.frame();
        ASSERT_TRUE(poll->reading());
        if (c.removeWhileEngineAnswers) {
            poll.reset();
            rig.answer(1024);
            // The reading in flight finishes and stores, and starts no timer.
            EXPECT_EQ(rig.model->memory(), rig.own + 1024);
        } else {
            rig.answer(1024);
            EXPECT_EQ(rig.clock.activeTimers(), 1);  // the 2 s pause
            poll.reset();
        }
        EXPECT_EQ(rig.clock.activeTimers(), 0);
        rig.clock.advance(10s);
        rig.frame();
        EXPECT_TRUE(rig.frames.empty());
        EXPECT_EQ(rig.engineAsks, 1);
    }
}

TEST(MemoryCard, SilentEngineCountsAsZeroAndPollingGoesOn) {
    MemoryRig rig;
    auto poll = rig.model->startPolling();
    rig.frame();
    rig.clock.advance(MemoryInfoModel::kEngineLimit - 1ms);
    EXPECT_EQ(rig.model->memory(), 0);  // still waiting: nothing stored, no new reading
    EXPECT_TRUE(rig.frames.empty());
    rig.clock.advance(1ms);
    EXPECT_EQ(rig.model->memory(), rig.own);
    rig.clock.advance(MemoryInfoModel::kInterval);
    rig.frame();
    EXPECT_EQ(rig.engineAsks, 2);
    rig.answer(0);  // the late first answer changes nothing
    EXPECT_EQ(rig.model->memory(), rig.own);
}

TEST(MemoryCard, TwoCardsPollIntoOneValueAndTellOnlyOnANewText) {
    MemoryRig rig;
    rig.attached = false;
    QSignalSpy told(rig.model.get(), &MemoryInfoModel::memoryChanged);
    auto a = rig.model->startPolling();
    auto b = rig.model->startPolling();
    rig.frame();
    EXPECT_EQ(told.count(), 1);
    rig.own += 1;  // a byte more reads the same "100MB": the value line is not told
    rig.clock.advance(MemoryInfoModel::kInterval);
    EXPECT_EQ(rig.frames.size(), 2u);  // each card waits for its own reading
    rig.frame();
    EXPECT_EQ(rig.model->memory(), rig.own);
    EXPECT_EQ(told.count(), 1);
    a.reset();
    rig.clock.advance(MemoryInfoModel::kInterval);
    EXPECT_EQ(rig.frames.size(), 1u);
}

TEST(DashboardCards, LegendRuleAndHeights) {
    struct Case {
        double available, upload, download;
        bool shown;
    };
    for (const Case &c : {Case{100, 50, 76, true}, Case{99.9, 50, 76, false}, Case{74, 50, 10, true},
                          Case{73, 50, 10, false}, Case{0, 0, 0, false}}) {
        EXPECT_EQ(DashboardCards::legendFits(c.available, c.upload, c.download), c.shown)
            << c.available << " for " << c.upload << "/" << c.download;
    }
    EXPECT_EQ(DashboardCards::widgetHeight(1, 1), 80);
    EXPECT_EQ(DashboardCards::widgetHeight(2, 1), 174);
}

TEST(QuickOptions, ASwitchWritesOnlyItsField) {
    ContainerFixture f;
    auto &config = f.c().config;
    // Values away from the defaults, so a field reset by a write shows.
    config.patchClashConfigProvider.update([](ClashConfig c) {
        c.tun.stack = TunStack::gvisor;
        c.tun.autoRoute = true;
        c.mode = Mode::global;
        return c;
    });
    config.networkSettingProvider.update([](NetworkProps p) {
        p.bypassDomain = {u"example.org"_s};
        p.appendSystemDns = true;
        p.systemProxy = false;
        return p;
    });
    config.vpnSettingProvider.update([](VpnProps p) {
        p.enable = false;
        p.ipv6 = true;
        p.systemProxy = false;
        return p;
    });
    using Kind = QuickOptionModel::Kind;
    for (const Kind kind : {Kind::tun, Kind::systemProxy, Kind::vpn}) {
        SCOPED_TRACE(int(kind));
        const ClashConfig clash = config.patchClashConfigProvider.value();
        const NetworkProps network = config.networkSettingProvider.value();
        const VpnProps vpn = config.vpnSettingProvider.value();
        QuickOptionModel model(f.c(), kind);
        QSignalSpy told(&model, &QuickOptionModel::valueChanged);
        EXPECT_FALSE(model.value());
        model.setValue(true);
        EXPECT_TRUE(model.value());
        EXPECT_EQ(told.count(), 1);

        ClashConfig wantClash = clash;
        NetworkProps wantNetwork = network;
        VpnProps wantVpn = vpn;
        if (kind == Kind::tun) wantClash.tun.enable = true;
        if (kind == Kind::systemProxy) wantNetwork.systemProxy = true;
        if (kind == Kind::vpn) wantVpn.enable = true;
        EXPECT_EQ(config.patchClashConfigProvider.value(), wantClash);
        EXPECT_EQ(config.networkSettingProvider.value(), wantNetwork);
        EXPECT_EQ(config.vpnSettingProvider.value(), wantVpn);
    }
    // A write from elsewhere (a settings row) shows on the switch.
    QuickOptionModel tun(f.c(), Kind::tun);
    config.patchClashConfigProvider.update([](ClashConfig c) {
        c.tun.enable = false;
        return c;
    });
    EXPECT_FALSE(tun.value());
}

TEST(OutboundMode, RowTapsAlwaysChangePicksOnlyToAnother) {
    ContainerFixture f;
    f.c().config.patchClashConfigProvider.update([](ClashConfig c) {
        c.mode = Mode::rule;
        return c;
    });
    AppLocalizations::load(Locale{u"en"_s, std::nullopt, std::nullopt});
    QList<Mode> changes;
    OutboundModeModel::Ports ports;
    ports.changeMode = [&](Mode m) { changes.append(m); };
    OutboundModeModel model(f.c(), ports);
    EXPECT_EQ(model.mode(), OutboundMode::Rule);
    EXPECT_EQ(model.offered(), (QVariantList{int(OutboundMode::Rule), int(OutboundMode::Global)}));
    EXPECT_EQ(model.labels(), (QStringList{u"Rule"_s, u"Global"_s}));

    model.tapRow(OutboundMode::Rule);  // the current mode again: changed again
    model.pick(OutboundMode::Rule);    // the selected radio or segment: nothing
    model.pick(OutboundMode::Global);
    model.pick(-1);  // names no mode
    EXPECT_EQ(changes, (QList<Mode>{Mode::rule, Mode::global}));

    // A stored "direct" marks neither offered mode; both picks change it.
    QSignalSpy told(&model, &OutboundModeModel::modeChanged);
    f.c().config.patchClashConfigProvider.update([](ClashConfig c) {
        c.mode = Mode::direct;
        return c;
    });
    EXPECT_EQ(model.mode(), OutboundMode::Direct);
    EXPECT_EQ(told.count(), 1);
    changes.clear();
    model.pick(OutboundMode::Rule);
    EXPECT_EQ(changes, (QList<Mode>{Mode::rule}));
}

TEST(StatusCards, EachCardHearsOnlyItsCell) {
    ContainerFixture f;
    auto &app = f.c().app;
    TrafficUsageCardModel usage(f.c());
    NetworkSpeedCardModel speed(f.c());
    IntranetIpCardModel intranet(f.c());
    QSignalSpy usageTold(&usage, &TrafficUsageCardModel::changed);
    QSignalSpy speedTold(&speed, &NetworkSpeedCardModel::changed);
    QSignalSpy intranetTold(&intranet, &IntranetIpCardModel::changed);

    // Nothing yet: a flat line from the two leading points, two equal halves.
    EXPECT_EQ(speed.header(), u"↑ 0B/s   ↓ 0B/s"_s);
    EXPECT_EQ(speed.pointList(), (QList<QPointF>{{0, 0}, {1, 0}}));
    EXPECT_EQ(usage.upShare(), usage.downShare());

    auto ring = std::make_shared<FixedList<Traffic>>(30);
    for (int i = 0; i < 40; ++i) ring->add(Traffic{1024, 2048});
    app.trafficsProvider.set(ring);
    EXPECT_EQ(speedTold.count(), 1);
    EXPECT_EQ(usageTold.count(), 0);
    EXPECT_EQ(speed.pointList().size(), 32);
    EXPECT_EQ(speed.header(), u"↑ 1KB/s   ↓ 2KB/s"_s);

    app.totalTrafficProvider.set(Traffic{3 * 1024 * 1024, 512});
    EXPECT_EQ(usageTold.count(), 1);
    EXPECT_EQ(speedTold.count(), 1);
    EXPECT_EQ(usage.upValue() + u"|"_s + usage.upUnit(), u"3|MB"_s);
    EXPECT_EQ(usage.downShare(), 513);
    EXPECT_EQ(intranetTold.count(), 0);

    struct Line {
        std::optional<QString> ip;
        int line;
    };
    for (const Line &l :
         {Line{std::nullopt, IntranetIpCardModel::LoadingLine}, Line{u""_s, IntranetIpCardModel::NoNetworkLine},
          Line{u"192.168.1.7"_s, IntranetIpCardModel::AddressLine}}) {
        app.localIpProvider.set(l.ip);
        EXPECT_EQ(intranet.line(), l.line);
    }
    EXPECT_EQ(intranet.address(), u"192.168.1.7"_s);
}

// The usage and speed cards write their figures anew on a language switch,
// with no new sample: in Persian the figure stands before its unit.
TEST(StatusCards, FiguresFollowALanguageSwitch) {
    ContainerFixture f;
    f.c().app.totalTrafficProvider.set(Traffic{3 * 1024 * 1024 + 512 * 1024, 0});
    TrafficUsageCardModel usage(f.c());
    NetworkSpeedCardModel speed(f.c());
    QSignalSpy usageTold(&usage, &TrafficUsageCardModel::changed);
    QSignalSpy speedTold(&speed, &NetworkSpeedCardModel::changed);
    struct Case {
        const char *locale;
        QString usage, header;
    };
    const Case cases[] = {
        {"fa", u"3.5|MB"_s, u"↑ \u200F0 B/s\u200F   ↓ \u200F0 B/s\u200F"_s},
        {"en", u"3.5|MB"_s, u"↑ 0B/s   ↓ 0B/s"_s},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.locale);
        AppLocalizations::load(Locale{QString::fromLatin1(k.locale), std::nullopt, std::nullopt});
        EXPECT_EQ(usage.upValue() + u"|"_s + usage.upUnit(), k.usage);
        EXPECT_EQ(speed.header(), k.header);
    }
    EXPECT_EQ(usageTold.count(), 2);
    EXPECT_EQ(speedTold.count(), 2);
}

TEST(NetworkDetectionCard, FlagBodyAndTip) {
    ContainerFixture f;
    std::optional<MessageRequest> shown;
    NetworkDetectionCardModel::Ports ports;
    ports.showMessage = [&](MessageRequest r) { shown = std::move(r); };
    NetworkDetectionCardModel model(f.c(), ports);
    EXPECT_EQ(model.body(), NetworkDetectionCardModel::LoadingBody);
    EXPECT_FALSE(model.hasIpInfo());

    struct Case {
        QString code;
        QString flag;
    };
    for (const Case &c : {Case{u"us"_s, u"🇺🇸"_s}, Case{u"GB"_s, u"🇬🇧"_s}, Case{u"GBR"_s, u"GBR"_s},
                          Case{u"usa"_s, u"usa"_s}, Case{u""_s, u""_s},
                          // Only letters make a flag: anything else stays the text it was.
                          Case{u"1A"_s, u"1A"_s}, Case{u"<b"_s, u"<b"_s}}) {
        f.c().view.networkDetectionProvider.set({false, IpInfo{u"203.0.113.9"_s, c.code}});
        EXPECT_EQ(model.flag(), c.flag) << c.code.toStdString();
    }
    EXPECT_EQ(model.body(), NetworkDetectionCardModel::IpBody);
    EXPECT_EQ(model.ip(), u"203.0.113.9"_s);
    f.c().view.networkDetectionProvider.set({false, std::nullopt});
    EXPECT_EQ(model.body(), NetworkDetectionCardModel::TimeoutBody);
    EXPECT_EQ(model.flag(), QString());

    model.showTip();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, u"tip"_s);
    EXPECT_EQ(shown->message, u"Relying on third-party api is for reference only"_s);
    EXPECT_FALSE(shown->cancelable);
}
