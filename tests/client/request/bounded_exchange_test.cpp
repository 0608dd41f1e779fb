// Every download of the client against the same hostile peers: a drip that
// keeps the stall limit away but never ends, silence, a body over its cap,
// the helper service's own address (as the address and as a redirect hop) and
// a redirect that names no place to go. Each caller runs through its own entry
// point with short limits set where the program sets them, on a fake clock,
// and says what it reports; the helper service stands in as a recording
// server at the port the program reads from PELKO_HELPER_PORT: whatever it
// hears would have stopped the user's engine.

#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/loopback_http_server.h"
#include "support/task_await.h"
#include "support/temp_home.h"
#include "support/tls_identity.h"

#include "common/analytics/analytics.h"
#include "common/antiblock/transport.h"
#include "common/dav_client/webdav_client.h"
#include "common/request/http_client.h"
#include "common/update/installer_download.h"
#include "manager/connect_flow/connection_probes.h"
#include "platform/file_registry.h"
#include "platform/preferences_store.h"

#include <QFile>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;
using pelko::testing::LoopbackHttpServer;
using std::chrono::milliseconds;

namespace {

const QString kHelperRefusal = u"refused: the address is the VPN helper service on this computer"_s;

// The limits a case runs under, which each caller sets its own way.
struct Limits {
    milliseconds stall;
    milliseconds deadline;
    qint64 cap = 1000;
};

QString fileIn(const pelko::testing::TempDir &dir, const char *name) {
    return QString::fromStdString((dir / name).string());
}

// One caller of a download, started against an address and read once done.
class Caller {
public:
    virtual ~Caller() = default;
    virtual void start(const QUrl &url, const Limits &limits) = 0;
    // What it reported; none while it runs.
    virtual std::optional<QString> said() = 0;
};

// Callers whose entry point is one task giving what they report.
class TaskCaller : public Caller {
public:
    std::optional<QString> said() override {
        if (!_said && _task && _task->isReady()) _said = takeFinished(*_task);
        return _said;
    }

protected:
    std::optional<QCoro::Task<QString>> _task;

private:
    std::optional<QString> _said;
};

class Profiles final : public TaskCaller {
public:
    void start(const QUrl &url, const Limits &limits) override { _task.emplace(get(url, limits)); }

private:
    QCoro::Task<QString> get(QUrl url, Limits limits) {
        GetOptions options;
        options.stall = limits.stall;
        options.limit = limits.deadline;
        options.maxBodyBytes = limits.cap;
        auto run = _client.get(url, options);
        const HttpOutcome out = co_await std::move(run);
        co_return out.ok() ? u"ok"_s : out.error;
    }
    HttpClient _client{{}, nullptr, HelperAddress::portFromEnvironment()};
};

class Backup final : public TaskCaller {
public:
    void start(const QUrl &url, const Limits &limits) override { _task.emplace(restore(url, limits)); }

private:
    QCoro::Task<QString> restore(QUrl url, Limits limits) {
        WebDavTimings timings;
        timings.connect = 60s;
        timings.transfer = limits.stall;
        timings.minRate = 1;  // the deadline is the ceiling
        timings.window = 60s;
        timings.windowBytes = 1;
        timings.ceiling = limits.deadline;
        _client = std::make_unique<WebDavClient>(url, u"u"_s, u"p"_s, timings);
        auto run = _client->getToFile(u"backup.zip"_s, fileIn(_dir, "backup.zip"), limits.cap);
        const Result<void> got = co_await std::move(run);
        co_return got ? u"ok"_s : got.message;
    }
    pelko::testing::TempDir _dir;
    std::unique_ptr<WebDavClient> _client;
};

class Installer final : public TaskCaller {
public:
    void start(const QUrl &url, const Limits &limits) override { _task.emplace(download(url, limits)); }

private:
    QCoro::Task<QString> download(QUrl url, Limits limits) {
        InstallerDownloadLimits set;
        set.connect = limits.stall;
        set.receive = limits.stall;
        set.total = limits.deadline;
        set.maxBytes = limits.cap;
        auto run = downloadInstaller(_nam, url, fileIn(_dir, "Setup.exe"), set, CancelToken::create(), nullptr);
        const InstallerDownload got = co_await std::move(run);
        co_return got.ok() ? u"ok"_s : got.error;
    }
    pelko::testing::TempDir _dir;
    QNetworkAccessManager _nam;
};

class Probe final : public TaskCaller {
public:
    void start(const QUrl &url, const Limits &limits) override { _task.emplace(probe(url, limits)); }

private:
    static QCoro::Task<QString> probe(QUrl url, Limits limits) {
        ProbeOptions options;
        options.targets = QList<QUrl>{url};
        options.limits.connect = 60s;
        options.limits.response = limits.stall;
        options.limits.chunkGap = limits.stall;
        options.overall = limits.deadline;
        auto run = probeRealData(ProbeVia::direct, options);
        const DataProbeResult r = co_await std::move(run);
        if (r == probeTimeoutResult()) co_return u"the whole probe's allowance ran out"_s;
        co_return r.ok ? u"ok"_s : r.errCode;
    }
};

// The gateway's fallback resolver: its error is what the gateway logs.
class Resolver final : public TaskCaller {
public:
    explicit Resolver(QSslCertificate ca) : _ca(std::move(ca)) {}
    void start(const QUrl &url, const Limits &limits) override { _task.emplace(resolve(url, limits)); }

private:
    QCoro::Task<QString> resolve(QUrl url, Limits limits) {
        TransportLimits set;
        set.connectTimeout = 60s;
        set.exchangeTimeout = std::min(limits.stall, limits.deadline);
        set.maxDohBytes = limits.cap;
        _transport = std::make_unique<AntiblockTransport>(set, QList<QSslCertificate>{_ca});
        Endpoint endpoint;
        endpoint.doh = url.toString();
        auto run = _transport->resolveViaDoh(endpoint, u"gateway.example"_s);
        const QStringList ips = co_await std::move(run);
        const auto &error = _transport->lastDohError();
        co_return error ? error->toString() : ips.join(u',');
    }
    QSslCertificate _ca;
    std::unique_ptr<AntiblockTransport> _transport;
};

// Analytics sends on its own period: one event queued, its first delivery's
// outcome is the line it logs.
class Delivery final : public Caller {
public:
    explicit Delivery(QString caFile) : _caFile(std::move(caFile)) {}
    ~Delivery() override {
        // Only an idle client may go.
        if (_analytics) spinUntil([this] { return _analytics->idle(); }, 10s);
    }
    void start(const QUrl &url, const Limits &limits) override {
        AnalyticsSettings settings;
        settings.apiKey = u"0123456789abcdef0123456789abcdef"_s;
        settings.zone = u"EU"_s;
        settings.environment = u"production"_s;
        settings.hostEu = url.host() + u':' + QString::number(url.port());
        settings.hostUs = settings.hostEu;
        settings.extraCaFile = _caFile;
        settings.ioTimeout = limits.stall;
        settings.deadline = limits.deadline;
        auto prefs = std::make_shared<PreferencesStore>(fileIn(_dir, "shared_preferences.json"));
        EXPECT_TRUE(prefs->setString(u"gw_install_id"_s, u"install-1"_s));
        Analytics::Dependencies deps;
        deps.prefs = prefs;
        deps.registry = std::make_shared<FileRegistry>(fileIn(_dir, "registry.json"));
        deps.signer = [](const QString &, const QString &, const QString &) { return std::optional<Json>(); };
        deps.settings = settings;
        _analytics = std::make_unique<Analytics>(std::move(deps));
        _init.emplace(_analytics->init(u"1.4.2"_s, [this](const QString &line) {
            // A delivery's outcome, not the start's own lines.
            const bool outcome = line.startsWith(u"[AMP] flush error"_s) || line.startsWith(u"[AMP] sent"_s) ||
                                 line.startsWith(u"[AMP] http"_s);
            if (outcome && !_said) _said = line.mid(6);
        }));
    }
    std::optional<QString> said() override {
        if (_init && _init->isReady()) {
            _init.reset();
            _analytics->track(u"bounded_exchange"_s);
        }
        return _said;
    }

private:
    QString _caFile;
    pelko::testing::TempDir _dir;
    std::unique_ptr<Analytics> _analytics;
    std::optional<QCoro::Task<void>> _init;
    std::optional<QString> _said;
};

enum CallerId { profiles, backup, installer, analytics, probe, resolver, callerCount };
const char *const kCallerNames[] = {"profile download",   "WebDAV restore", "installer download",
                                    "analytics delivery", "data probe",     "fallback resolver"};

class BoundedDownloads : public ::testing::Test {
protected:
    void SetUp() override {
        pelko::testing::trustTestCa(tls.ca);
        QFile ca(fileIn(dir, "ca.pem"));
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(tls.ca.toPem());
        qputenv("PELKO_HELPER_PORT", QByteArray::number(helper.port()));
    }
    void TearDown() override { qunsetenv("PELKO_HELPER_PORT"); }

    std::unique_ptr<Caller> make(CallerId id) const {
        switch (id) {
        case profiles:
            return std::make_unique<Profiles>();
        case backup:
            return std::make_unique<Backup>();
        case installer:
            return std::make_unique<Installer>();
        case analytics:
            return std::make_unique<Delivery>(fileIn(dir, "ca.pem"));
        case probe:
            return std::make_unique<Probe>();
        case resolver:
        case callerCount:
            break;
        }
        return std::make_unique<Resolver>(tls.ca);
    }

    // Steps the fake clock, letting sockets and the network thread catch up
    // between steps, until the caller has said what happened; none when it
    // still runs after `upTo` of fake time.
    std::optional<QString> runToEnd(Caller &caller, milliseconds upTo) {
        for (auto passed = 0ms; passed < upTo; passed += 100ms) {
            if (auto said = caller.said()) return said;
            clock.advance(100ms);
            spinUntil([&] { return caller.said().has_value(); }, 10ms);
        }
        return caller.said();
    }

    pelko::testing::FakeClock clock{QDateTime::currentDateTimeUtc()};
    pelko::testing::TempDir dir;
    pelko::testing::TlsIdentity tls = pelko::testing::makeLoopbackTlsIdentity();
    // Stands for the helper service: answers everything, so a request that
    // reached it would have succeeded.
    LoopbackHttpServer helper{[](const HttpRequestSeen &) { return HttpReply::ok("stopped"); }, tls.server};
};

TEST_F(BoundedDownloads, EveryCallerEndsWithinItsLimitsAndNeverReachesTheHelper) {
    const QByteArray toHelper = "https://localhost:" + QByteArray::number(helper.port()) + "/stop";
    const Limits quick{2s, 60s};    // silence meets the stall limit
    const Limits dripped{30s, 3s};  // a drip keeps the stall limit away and meets the deadline
    struct Case {
        const char *name;
        HttpReply reply;  // what the peer does with every request
        Limits limits;
        bool atHelper;              // the address asked for is the helper's own
        QString said[callerCount];  // what each caller's report holds
    };
    const Case cases[] = {
        {"a drip past the deadline",
         HttpReply::drip("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\nx", 100ms),
         dripped,
         false,
         {u"timed out: the download did not end within 3 s"_s, u"the WebDAV transfer did not end within 3 s"_s,
          u"the download did not end within 3 s"_s,
          u"flush error (kept in outbox): timeout: no answer within 3000 ms"_s,
          u"the whole probe's allowance ran out"_s, u"HTTPS body timed out"_s}},
        {"silence",
         HttpReply::hang(),
         quick,
         false,
         {u"timed out: the server sent nothing for 2 s"_s, u"the WebDAV transfer stalled for 2000 ms"_s,
          u"no answer within 2000 ms"_s, u"flush error (kept in outbox): timeout after 2000 ms"_s, u"timeout"_s,
          u"HTTPS answer timed out"_s}},
        {"a body over its cap",
         HttpReply::ok(QByteArray(100 * 1024, 'z')),
         quick,
         false,
         {u"response larger than 1000 bytes"_s, u"the download is larger than 1000 bytes"_s,
          u"update package exceeds size limit"_s, u"sent 1"_s, u"ok"_s, u"answer larger than 1000 bytes"_s}},
        {"the helper's own address",
         HttpReply::ok("unused"),
         quick,
         true,
         {kHelperRefusal, u"WebDAV request failed: "_s + kHelperRefusal, kHelperRefusal,
          u"flush error (kept in outbox): "_s + kHelperRefusal, u"socket_error"_s, kHelperRefusal}},
        {"a redirect to the helper",
         HttpReply::redirect(toHelper),
         quick,
         false,
         {kHelperRefusal, u"WebDAV request failed: "_s + kHelperRefusal, kHelperRefusal,
          u"flush error (kept in outbox): "_s + kHelperRefusal, u"socket_error"_s, u"resolver answer is not JSON"_s}},
        {"a redirect without a place to go",
         HttpReply::withStatus(302),
         quick,
         false,
         {u"bad response: status 302"_s, u"WebDAV download failed: HTTP 302"_s, u"status 302"_s,
          u"http 302, retry later"_s, u"http_error"_s, u"resolver answer is not JSON"_s}},
    };
    for (const Case &c : cases) {
        for (int id = 0; id < callerCount; ++id) {
            SCOPED_TRACE(std::string(c.name) + ", " + kCallerNames[id]);
            LoopbackHttpServer peer([&c](const HttpRequestSeen &) { return c.reply; }, tls.server);
            const QUrl url(QString::fromLatin1((c.atHelper ? helper.base() : peer.base()) + "/dl"));
            const qsizetype heardBefore = helper.requests().size();
            const std::unique_ptr<Caller> caller = make(CallerId(id));
            caller->start(url, c.limits);
            const std::optional<QString> said = runToEnd(*caller, 60s);
            EXPECT_TRUE(said.has_value()) << "still running after a minute";
            EXPECT_TRUE(said.value_or(QString()).contains(c.said[id])) << said.value_or(QString()).toStdString();
            EXPECT_EQ(helper.requests().size(), heardBefore) << "the helper service was asked";
            // A redirect that leads nowhere is a bad answer the first time.
            if (c.reply.status == 302 && c.reply.headers.isEmpty()) {
                EXPECT_EQ(peer.requests().size(), 1);
            }
        }
    }
}

}  // namespace
