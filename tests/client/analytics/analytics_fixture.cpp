/*
 * Builds analytics clients over files in the test's own directory and drives them to a quiet state
 * on one shared fake clock. The test and the client hold separate stores over the same paths, so
 * what one writes reaches the other through the file. A client's signer and log callback point
 * into the fixture, so the client must be gone before the fixture is.
 */
#include "analytics_fixture.h"

#include "platform/file_registry.h"
#include "platform/preferences_store.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

AnalyticsFixture::AnalyticsFixture() {
    clock();
    _prefs = std::make_unique<PreferencesStore>(QString::fromStdString((dir / "shared_preferences.json").string()));
}

AnalyticsFixture::~AnalyticsFixture() = default;

pelko::testing::FakeClock &AnalyticsFixture::clock() {
    // Created on first use and never deleted. It isn't reset between tests, so a test that depends
    // on a certain time must set it.
    static auto *c = new pelko::testing::FakeClock(QDateTime(QDate(2026, 3, 2), QTime(4, 0), Qt::UTC));
    return *c;
}

void AnalyticsFixture::setWall(const QDateTime &at) {
    // The step is the signed difference, so an earlier instant moves the clock back.
    clock().stepWall(std::chrono::milliseconds(clock().now().msecsTo(at)));
}

AnalyticsSettings AnalyticsFixture::settings(const QString &apiKey) const {
    AnalyticsSettings s;
    s.apiKey = apiKey;
    s.zone = u"EU"_s;
    s.environment = u"production"_s;
    s.buildCode = 2076;
    s.hostEu = sink.hostPort();
    s.hostUs = u"127.0.0.1:9"_s;
    s.extraCaFile = sink.caFile();
    return s;
}

std::unique_ptr<Analytics> AnalyticsFixture::make(AnalyticsSettings s) {
    Analytics::Dependencies deps;
    deps.prefs = std::make_shared<PreferencesStore>(_prefs->filePath());
    deps.registry = std::make_shared<FileRegistry>(registryPath());
    deps.signer = [this](const QString &, const QString &, const QString &) {
        // The answer is read at call time, so a test may change it while the client lives.
        ++signCalls;
        return signature;
    };
    deps.settings = std::move(s);
    return std::make_unique<Analytics>(std::move(deps));
}

std::unique_ptr<Analytics> AnalyticsFixture::started(const QString &apiKey) {
    auto a = make(settings(apiKey));
    init(*a);
    return a;
}

void AnalyticsFixture::init(Analytics &a, const QString &version) {
    await(a.init(version, [this](const QString &line) { logs << line; }));
    settle(a);
}

void AnalyticsFixture::settle(Analytics &a) {
    // Done, or nothing left but a flush whose request the sink holds.
    auto quiet = [&] { return a.idle() || (a.running() == 1 && a.flushing() && sink.heldCount() > 0); };
    ASSERT_TRUE(spinUntil(quiet, std::chrono::seconds(30))) << "analytics still busy";
    QCoreApplication::processEvents();
}

void AnalyticsFixture::advance(Analytics &a, std::chrono::milliseconds by) {
    clock().advance(by);
    settle(a);
}

void AnalyticsFixture::await(QCoro::Task<void> task) {
    // The lambda captures nothing and takes the task as a parameter, which lives in the coroutine
    // frame; a capture would die with the temporary lambda.
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    }(std::move(task));
    (void)awaitTask(wrapped);
}

PreferencesStore &AnalyticsFixture::prefs() { return *_prefs; }

QString AnalyticsFixture::registryPath() const {
    return QString::fromStdString((dir / "config/registry.json").string());
}

void AnalyticsFixture::setInstallId(const QString &id) { ASSERT_TRUE(_prefs->setString(u"gw_install_id"_s, id)); }

QStringList AnalyticsFixture::eventTypesOfBatch(std::size_t i) const {
    QStringList out;
    // An index past the end gives an empty list, so the comparison fails instead of reading out of
    // bounds.
    if (i >= sink.batches().size()) return out;
    for (const auto &e : sink.batches()[i].events) out << QString::fromStdString(e.value("event_type", std::string()));
    return out;
}
