#pragma once

#include "analytics_sink/analytics_sink.h"
#include "common/analytics/analytics.h"
#include "support/fake_clock.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

class PreferencesStore;

// One analytics client over a private preferences file and registry, sending
// to a loopback sink, on the program's one fake clock.
class AnalyticsFixture : public ::testing::Test {
protected:
    static constexpr const char *kApiKey = "0123456789abcdef0123456789abcdef";

    AnalyticsFixture();
    ~AnalyticsFixture() override;

    // The program's fake clock, created once.
    static pelko::testing::FakeClock &clock();
    // Moves wall time (not timers) to the instant given.
    static void setWall(const QDateTime &at);

    [[nodiscard]] AnalyticsSettings settings(const QString &apiKey = QString::fromLatin1(kApiKey)) const;
    // A client over this test's files; `init` awaits its start.
    std::unique_ptr<Analytics> make(AnalyticsSettings s);
    std::unique_ptr<Analytics> started(const QString &apiKey = QString::fromLatin1(kApiKey));
    void init(Analytics &a, const QString &version = QStringLiteral("1.4.2"));
    // Runs the event loop until the client has nothing running.
    void settle(Analytics &a);
    // Advances the fake clock and lets what fell due finish.
    void advance(Analytics &a, std::chrono::milliseconds by);

    [[nodiscard]] PreferencesStore &prefs();
    [[nodiscard]] QString registryPath() const;
    void setInstallId(const QString &id);
    [[nodiscard]] QStringList eventTypesOfBatch(std::size_t i) const;

    template <class T>
    T await(QCoro::Task<T> task) {
        return awaitTask(task);
    }
    void await(QCoro::Task<void> task);

    pelko::testing::TempDir dir;
    pelko::testing::AnalyticsSink sink;
    QStringList logs;
    std::optional<Json> signature;  // what the gateway signer answers
    int signCalls = 0;

private:
    std::unique_ptr<PreferencesStore> _prefs;
};
