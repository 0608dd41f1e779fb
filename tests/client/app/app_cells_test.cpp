// The operations of the application state cells: rings and their sizes, the
// delay table, the provider list and the minimum time a loading flag shows.

#include "container_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The payload is just the number as text, so a test can tell from the entry at an index which ones
// were pushed out.
Log line(int n) {
    Log l;
    l.payload = QString::number(n);
    return l;
}

TEST(AppCellsOps, RingsDropTheOldestAndAFullSetUpHalvesThem) {
    ContainerFixture f(buildAppStateOverrides(AppState::initial(Brightness::light, 10)));
    auto &app = f.c().app;
    EXPECT_EQ(app.requestsProvider.value()->maxLength(), 1000);
    EXPECT_EQ(app.trafficsProvider.value()->maxLength(), 30);
    // One entry more than the ring holds: entry 0 is pushed out, the size stays at 1000 and index
    // 0 reads "1".
    for (int i = 0; i < 1001; ++i) app.addLog(line(i));
    EXPECT_EQ(app.logsProvider.value()->size(), 1000);
    EXPECT_EQ((*app.logsProvider.value())[0].payload, u"1"_s);

    app.setDelay(u"http://t"_s, u"n"_s, 10);
    app.resetForFullSetup();
    EXPECT_TRUE(app.delayDataSourceProvider.value()->isEmpty());
    EXPECT_EQ(app.logsProvider.value()->maxLength(), 500);
    EXPECT_EQ(app.requestsProvider.value()->maxLength(), 500);
    // Again one more than the new limit of 500. Only the size is checked, so this holds whether or
    // not the reset kept earlier entries.
    for (int i = 0; i < 501; ++i) app.addLog(line(i));
    EXPECT_EQ(app.logsProvider.value()->size(), 500);

    // The application's own lines go into the ring without telling anyone.
    Recorder<Ring<Log>> logs(app.logsProvider);
    app.appendLogInPlace(line(-1));
    // Listeners run queued, so without this drain the empty list below would prove nothing.
    f.drain();
    EXPECT_TRUE(logs.calls.isEmpty());
    EXPECT_EQ((*app.logsProvider.value())[499].payload, u"-1"_s);
}

TEST(AppCellsOps, EqualDelaysAndUnknownProvidersChangeNothing) {
    ContainerFixture f;
    auto &app = f.c().app;
    Recorder<Shared<DelayMap>> delays(app.delayDataSourceProvider);
    Recorder<Shared<QList<ExternalProvider>>> providers(app.providersProvider);
    app.setDelay(Delay{u"hk"_s, u"http://t"_s, 120, std::nullopt, std::nullopt});
    // An equal record again: the recorder must end with one call, not two.
    app.setDelay(Delay{u"hk"_s, u"http://t"_s, 120, std::nullopt, std::nullopt});
    ExternalProvider known;
    known.name = u"rules"_s;
    app.providersProvider.set(makeShared<QList<ExternalProvider>>(QList<ExternalProvider>{known}));
    f.drain();
    // Counted after the drain, so the call caused by setting the list is already in the baseline
    // and only later ones would show.
    const auto calls = providers.calls.size();
    ExternalProvider unknown;
    unknown.name = u"other"_s;
    app.setProvider(unknown);
    app.setProvider(std::nullopt);
    f.drain();
    EXPECT_EQ(delays.calls.size(), 1);
    EXPECT_EQ(providers.calls.size(), calls);
    // Same name, new type: the entry is matched by name and replaced in place.
    known.type = u"Rule"_s;
    app.setProvider(known);
    EXPECT_EQ(app.providersProvider.value()->at(0).type, u"Rule"_s);

    // The call returns the number from before the increment: 0 is handed back while the cell
    // already holds 1.
    EXPECT_EQ(app.addCheckIpNum(), 0);
    EXPECT_EQ(app.checkIpNumProvider.value(), 1);
}

TEST(AppCellsOps, ALoadingFlagShowsForAtLeastOneSecond) {
    ContainerFixture f;
    auto &view = f.c().view;
    const auto flag = [&] { return view.loadingProvider(LoadingTag::proxies).value(); };
    view.startLoading(LoadingTag::proxies);
    f.clock.advance(200ms);
    // Stopped after 200 ms, the flag has 800 ms left: at 200 + 799 = 999 ms it is still up, at
    // 1000 ms it falls.
    view.stopLoading(LoadingTag::proxies);
    EXPECT_TRUE(flag());
    f.clock.advance(799ms);
    EXPECT_TRUE(flag());
    f.clock.advance(1ms);
    EXPECT_FALSE(flag());

    // A new start before the second is up keeps the flag raised.
    view.startLoading(LoadingTag::proxies);
    f.clock.advance(300ms);
    view.stopLoading(LoadingTag::proxies);
    f.clock.advance(200ms);
    view.startLoading(LoadingTag::proxies);
    // This is 1100 ms after the first start, past the moment the earlier stop would have lowered
    // the flag, but only 600 ms after the second. The last start counts, so the flag falls at 600
    // + 399 + 1 = 1000 ms from there.
    f.clock.advance(600ms);
    EXPECT_TRUE(flag());
    view.stopLoading(LoadingTag::proxies);
    f.clock.advance(399ms);
    EXPECT_TRUE(flag());
    f.clock.advance(1ms);
    EXPECT_FALSE(flag());

    // Long enough already: down at once.
    view.startLoading(LoadingTag::proxies);
    f.clock.advance(1500ms);
    view.stopLoading(LoadingTag::proxies);
    EXPECT_FALSE(flag());
}

}  // namespace
