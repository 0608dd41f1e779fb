// The "proxy" channel from the facade to the registry stand-in: what is sent,
// what StartProxy and StopProxy leave in the registry and answer, and that
// requests finish in the order they were made.

#include "common/method_channel.h"
#include "plugins/proxy/proxy_method_channel.h"
#include "proxy_fixture.h"
#include "support/task_await.h"

#include <QThread>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The task comes in by value, so a temporary such as the one from proxy()->startProxy(...) can be
// passed directly; as a named parameter it stays alive until awaitTask has its answer or the 20 s
// are over.
template <class T>
T await(QCoro::Task<T> task) {
    return awaitTask(task, 20s);
}

TEST(ProxyChannel, StartSetsTheValuesAndAnswersTrueOnceTheyReadBack) {
    // The fixture's constructor installs the channel's handler and the facade, so it has to exist
    // before proxy() is called below.
    ChannelFixture f;
    const plugins::ProxyAnswer started = await(proxy()->startProxy(7890, {u"localhost"_s, u"*.lan"_s}));
    ASSERT_TRUE(started.ok());
    EXPECT_EQ(started.value(), true);
    // The host is the loopback address, and the bypass list is joined with ";" in the order given:
    // {"localhost", "*.lan"} is stored as "localhost;*.lan".
    EXPECT_EQ(f.now(), (InternetSettings{1u, u"127.0.0.1:7890"_s, u"localhost;*.lan"_s}));
    const plugins::ProxyAnswer stopped = await(proxy()->stopProxy());
    EXPECT_EQ(stopped.value(), true);
    EXPECT_EQ(f.now().enable(), 0u);
}

TEST(ProxyChannel, CarriesTheMethodNamesAndTheMapKeys) {
    QStringList methods;
    QVariantList arguments;
    // A handler of the test's own takes the place of the real channel, so the raw method names and
    // arguments can be seen. It holds references to the two lists above and must be gone before
    // they are.
    MethodChannel::setMethodCallHandler(u"proxy"_s, [&](QString m, QVariant a) -> QCoro::Task<MethodAnswer> {
        methods.push_back(m);
        arguments.push_back(a);
        co_return MethodAnswer::success(QVariant());
    });
    plugins::MethodChannelProxy channel;
    const plugins::ProxyAnswer started = await(channel.startProxy(7890, {u"a"_s, u"b"_s}));
    ASSERT_TRUE(started.ok());
    // An empty QVariant is a success without a value: the answer is ok, yet it holds neither true
    // nor false.
    EXPECT_EQ(started.value(), std::nullopt);  // the native side answered nothing
    (void)await(channel.stopProxy());
    EXPECT_EQ(methods, (QStringList{u"StartProxy"_s, u"StopProxy"_s}));
    const QVariantMap map = arguments[0].toMap();
    // QVariantMap keeps its keys sorted, so this comparison does not depend on the order in which
    // the sender put them in.
    EXPECT_EQ(map.keys(), (QStringList{u"bypassDomain"_s, u"port"_s}));
    EXPECT_EQ(map[u"port"_s].toInt(), 7890);
    EXPECT_EQ(map[u"bypassDomain"_s].toStringList(), (QStringList{u"a"_s, u"b"_s}));
    // StopProxy has nothing to say beyond its name, so its argument arrives as an invalid QVariant
    // and not as an empty map.
    EXPECT_FALSE(arguments[1].isValid());

    // An empty function removes the handler. The next call must then answer with an error and not
    // wait forever, and no later test can reach a handler that refers to this test's lists.
    MethodChannel::setMethodCallHandler(u"proxy"_s, {});
    const plugins::ProxyAnswer missing = await(channel.stopProxy());
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), u"No implementation found for method StopProxy on channel proxy"_s);
}

// A registry that hands every call to another one.
class ForwardingRegistry : public Registry {
public:
    explicit ForwardingRegistry(std::shared_ptr<Registry> inner) : _inner(std::move(inner)) {}
    Result<quint32, RegistryError> readDword(const QString &k, const QString &v) const override {
        return _inner->readDword(k, v);
    }
    Result<void, RegistryError> writeDword(const QString &k, const QString &v, quint32 d) override {
        return _inner->writeDword(k, v, d);
    }
    Result<QString, RegistryError> readString(const QString &k, const QString &v) const override {
        return _inner->readString(k, v);
    }
    Result<void, RegistryError> writeString(const QString &k, const QString &v, const QString &s) override {
        return _inner->writeString(k, v, s);
    }
    Result<QByteArray, RegistryError> readBinary(const QString &k, const QString &v) const override {
        return _inner->readBinary(k, v);
    }
    Result<void, RegistryError> writeBinary(const QString &k, const QString &v, const QByteArray &b) override {
        return _inner->writeBinary(k, v, b);
    }
    Result<void, RegistryError> deleteValue(const QString &k, const QString &v) override {
        return _inner->deleteValue(k, v);
    }
    Result<void, RegistryError> writeValues(const QList<RegistryWrite> &writes) override {
        return _inner->writeValues(writes);
    }
    // The inner registry's snapshot is returned unwrapped, so reads made on it do not pass through
    // the overrides of the derived classes. The counter below relies on this to count a snapshot
    // as one reading, however many values are taken from it.
    std::unique_ptr<Registry> snapshot() const override { return _inner->snapshot(); }

private:
    std::shared_ptr<Registry> _inner;
};

// A registry whose writes that switch the proxy on take a while.
class SlowOnRegistry final : public ForwardingRegistry {
public:
    using ForwardingRegistry::ForwardingRegistry;
    // The pause comes before the write, so the storage keeps its old values meanwhile. A batch
    // that does not set ProxyEnable to 1 goes through at once, which would let a quick stop
    // overtake a slow start if requests were not queued.
    Result<void, RegistryError> writeValues(const QList<RegistryWrite> &writes) override {
        for (const RegistryWrite &w : writes)
            if (w.valueName == u"ProxyEnable"_s && w.value == RegistryValue(1u)) QThread::msleep(150);
        return ForwardingRegistry::writeValues(writes);
    }
};

// Counts the readings of the storage: each value read on its own, and each
// snapshot (whose reads are of what it holds).
class ReadingCounter final : public ForwardingRegistry {
public:
    using ForwardingRegistry::ForwardingRegistry;
    Result<quint32, RegistryError> readDword(const QString &k, const QString &v) const override {
        ++readings;
        return ForwardingRegistry::readDword(k, v);
    }
    Result<QString, RegistryError> readString(const QString &k, const QString &v) const override {
        ++readings;
        return ForwardingRegistry::readString(k, v);
    }
    Result<QByteArray, RegistryError> readBinary(const QString &k, const QString &v) const override {
        ++readings;
        return ForwardingRegistry::readBinary(k, v);
    }
    std::unique_ptr<Registry> snapshot() const override {
        ++readings;
        return ForwardingRegistry::snapshot();
    }
    // Mutable because the counted reads are const, and atomic so that it can be reset and compared
    // here even when the reads are made on another thread.
    mutable std::atomic<int> readings = 0;
};

TEST(ProxyChannel, StartAndStopFinishInTheOrderTheyWereMade) {
    RegistryFile file;
    SystemProxyChannel channel(std::make_shared<SlowOnRegistry>(file.registry), nullptr);
    std::vector<int> finished;
    std::vector<QCoro::Task<>> calls;
    for (int i = 0; i < 6; ++i) {
        const bool start = i % 2 == 0;
        // The lambda captures nothing on purpose: the closure is a temporary that is gone after
        // this statement, while the coroutine may still be suspended. What it needs comes as
        // parameters, which live in the coroutine's frame; the channel and the list are references
        // to objects declared before the tasks, so they outlive them.
        calls.push_back([](SystemProxyChannel &c, bool on, int n, std::vector<int> &out) -> QCoro::Task<> {
            QVariantMap args{{u"port"_s, 7890}, {u"bypassDomain"_s, QStringList()}};
            QCoro::Task<MethodAnswer> call = c.handle(on ? u"StartProxy"_s : u"StopProxy"_s, args);
            const MethodAnswer a = co_await std::move(call);
            EXPECT_TRUE(a.ok());
            // The number is noted after the answer has arrived, so the list shows the order of
            // finishing and not the order of calling.
            out.push_back(n);
        }(channel, start, i, finished));
    }
    // All six requests are under way before the first wait: 0, 2 and 4 are starts, 1, 3 and 5 are
    // stops.
    ASSERT_TRUE(
        spinUntil([&] { return std::all_of(calls.begin(), calls.end(), [](auto &c) { return c.isReady(); }); }, 20s));
    // Without a queue, stop 1 could finish during the 150 ms pause of start 0, and the list would
    // then begin with 1.
    EXPECT_EQ(finished, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The last word was a stop: nothing points at the port.
    EXPECT_EQ(file.now().enable(), 0u);
}

TEST(ProxyChannel, StateReadsQueueBehindRequestsAndStopWorksFromAnyThread) {
    ChannelFixture f;
    QCoro::Task<plugins::ProxyAnswer> starting = proxy()->startProxy(7890, {});
    // The read is asked for while nobody has waited for the start yet. That it already sees the
    // client's claim shows that it ran after the start's writes.
    auto reading = f.channel.readState();
    const auto state = awaitTask(reading, 20s);
    ASSERT_TRUE(state.ok());
    EXPECT_TRUE(state->isClients());
    (void)awaitTask(starting, 20s);

    std::atomic<bool> stopped = false;
    // The test's own thread is blocked in join and handles no events meanwhile, so the stop has to
    // complete without help from that thread's event loop, within its 2 s.
    std::thread other([&] { stopped = f.channel.stopFromAnyThread(2s); });
    other.join();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(f.now().enable(), 0u);
}

// The guard reads the state every few seconds: one reading of the registry
// file each time, whose values all come from the same moment.
TEST(ProxyChannel, AStateReadReadsTheRegistryOnce) {
    RegistryFile file;
    auto counter = std::make_shared<ReadingCounter>(file.registry);
    SystemProxyChannel channel(counter, nullptr);
    auto starting = channel.handle(u"StartProxy"_s, QVariantMap{{u"port"_s, 7890}, {u"bypassDomain"_s, QStringList()}});
    ASSERT_TRUE(awaitTask(starting, 20s).ok());
    for (int check = 1; check <= 2; ++check) {
        // The start and the previous check have read the registry too, so the count begins anew
        // for each check. The second pass shows that the cost is one reading per check and that
        // the first one was no exception.
        counter->readings = 0;
        auto reading = channel.readState();
        const auto state = awaitTask(reading, 20s);
        ASSERT_TRUE(state.ok());
        EXPECT_TRUE(state->isClients());
        EXPECT_EQ(state->settings.server(), u"127.0.0.1:7890"_s);
        // Reading the enable value and the server one by one would already make 2; a count of 1
        // means they came from a single snapshot.
        EXPECT_EQ(counter->readings, 1) << "check " << check;
    }
    // One that cannot be read fails as a whole.
    file.dir.write("registry.json", "{ damaged");
    auto readingDamaged = channel.readState();
    const auto damaged = awaitTask(readingDamaged, 20s);
    ASSERT_FALSE(damaged.ok());
    EXPECT_EQ(damaged.error().kind, RegistryError::Kind::unreadable);
}

// The damaged file must surface as an error answer on start and on stop alike, and not as a
// success with the value false.
TEST(ProxyChannel, ARegistryFailureIsTheCallsError) {
    ChannelFixture f;
    f.dir.write("registry.json", "{ damaged");
    const plugins::ProxyAnswer started = await(proxy()->startProxy(7890, {}));
    EXPECT_FALSE(started.ok());
    EXPECT_FALSE(await(proxy()->stopProxy()).ok());
    EXPECT_FALSE(await(f.channel.handle(u"StartProxy"_s, QVariantMap{{u"port"_s, 0}})).ok());
}

}  // namespace

namespace {

// Records what the channel asks of the desktop's own setting.
class RecordingMirror final : public DesktopProxyMirror {
public:
    // The list is kept by reference, so it must outlive the mirror; MirroredChannel ensures this
    // by declaring it before the channel.
    explicit RecordingMirror(QStringList &calls) : _calls(calls) {}
    QString apply(int port, const QList<QString> &bypass, const std::optional<QString> &earlier) override {
        // With port 7890, no bypass entries and no earlier snapshot the line reads "apply 7890
        // earlier=-": the two spaces stand around the empty bypass list, and "-" marks a missing
        // snapshot.
        _calls.push_back(u"apply "_s + QString::number(port) + u' ' + QStringList(bypass).join(u',') + u" earlier=" +
                         earlier.value_or(u"-"_s));
        // A fixed text that the test can recognise when the channel hands it back, as "earlier" on
        // a repeated apply or as the snapshot on a release.
        return u"desktop-before"_s;
    }
    void release(int port, const QString &snapshot) override {
        _calls.push_back(u"release "_s + QString::number(port) + u' ' + snapshot);
    }

private:
    QStringList &_calls;
};

// A channel whose desktop mirror records what it is asked and counts how
// often it was found.
struct MirroredChannel {
    RegistryFile file;
    QStringList calls;
    int made = 0;
    // The factory captures this, so the struct must not be copied or moved once built. The channel
    // comes last among the members: it is built after those the factory uses and destroyed before
    // them.
    SystemProxyChannel channel{file.registry, [this]() -> std::unique_ptr<DesktopProxyMirror> {
                                   ++made;
                                   return std::make_unique<RecordingMirror>(calls);
                               }};
};

// Finding the desktop's setting spawns a program; every start sends a stop
// with nothing claimed, which must not pay for it.
TEST(ProxyChannel, TheDesktopMirrorIsFoundOnlyWhenAClaimIsMadeOrUndone) {
    MirroredChannel f;
    EXPECT_TRUE(await(f.channel.handle(u"StopProxy"_s, {})).value().toBool());
    EXPECT_TRUE(await(f.channel.handle(u"ClearStaleProxy"_s, {})).ok());
    // Neither the stop nor the clearing found a claim to undo, so the factory has not been called.
    EXPECT_EQ(f.made, 0);
    // The map has no bypassDomain here; the start still succeeds and the mirror receives an empty
    // list.
    EXPECT_TRUE(await(f.channel.handle(u"StartProxy"_s, QVariantMap{{u"port"_s, 7890}})).value().toBool());
    EXPECT_EQ(f.made, 1);
    EXPECT_TRUE(await(f.channel.handle(u"StopProxy"_s, {})).value().toBool());
    EXPECT_EQ(f.calls, (QStringList{u"apply 7890  earlier=-"_s, u"release 7890 desktop-before"_s}));
}

TEST(ProxyChannel, TheDesktopMirrorFollowsWithTheSnapshotKeptInTheClaim) {
    MirroredChannel f;
    const QVariantMap args{{u"port"_s, 7890}, {u"bypassDomain"_s, QStringList{u"*.lan"_s}}};
    EXPECT_TRUE(await(f.channel.handle(u"StartProxy"_s, args)).value().toBool());
    // The second start finds the claim of the first and passes its snapshot on as "earlier", so
    // the setting from before the first start is not lost. The stop then releases with that same
    // snapshot, and one mirror serves all three calls.
    EXPECT_TRUE(await(f.channel.handle(u"StartProxy"_s, args)).value().toBool());
    EXPECT_TRUE(await(f.channel.handle(u"StopProxy"_s, {})).value().toBool());
    EXPECT_EQ(f.made, 1);
    EXPECT_EQ(f.calls, (QStringList{u"apply 7890 *.lan earlier=-"_s, u"apply 7890 *.lan earlier=desktop-before"_s,
                                    u"release 7890 desktop-before"_s}));
}

}  // namespace
