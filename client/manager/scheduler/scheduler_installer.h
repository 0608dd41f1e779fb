#pragma once

// Installs the names of excluded proxies into the engine, bound to the exact
// configuration file the engine runs (by its digest) and to a random core
// context naming this binding. Jobs run one after the other; a job of an older
// generation ends "superseded" at its next step.

#include "common/json.h"
#include "common/serial_chain.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

struct SchedulerInstallResult {
    bool ok = false;
    QString code;
    std::optional<qint64> generation{};
    std::optional<QString> context{};

    friend bool operator==(const SchedulerInstallResult &, const SchedulerInstallResult &) = default;
};

class SchedulerCoreInstaller {
public:
    static constexpr std::chrono::seconds kCallLimit{3};
    static constexpr int kMaxBlocked = 512;

    // One engine request "schedulerPolicy": the operation object in, the
    // reply's decoded data out (none when empty or undecodable); throws when
    // the engine link fails.
    using EngineCall = std::function<QCoro::Task<std::optional<Json>>(Json operation)>;

    explicit SchedulerCoreInstaller(EngineCall call);

    QCoro::Task<SchedulerInstallResult> bindContext(QString configSha256, QString context, qint64 generation);
    QCoro::Task<SchedulerInstallResult> install(QStringList blocked, QString configSha256, QString context,
                                                qint64 expiresAtMs, qint64 generation, qint64 revision);
    void invalidate() { ++_generation; }
    [[nodiscard]] qint64 generation() const { return _generation; }

private:
    struct Job {
        qint64 generation = 0;
        QString digest;
        QString context;
        qint64 revision = 0;
        qint64 expiresAtMs = 0;
        QStringList blocked;
        bool bindOnly = false;
    };
    // An acknowledgement, none for no (valid) reply; `failed` when the call
    // raised an error or ran out of time.
    struct Reply {
        bool failed = false;
        std::optional<Json> ack;
    };

    QCoro::Task<SchedulerInstallResult> enqueue(Job job);
    QCoro::Task<SchedulerInstallResult> run(Job job);
    QCoro::Task<Reply> call(Json operation);

    EngineCall _call;
    SerialChain _chain;
    qint64 _generation = 0;
};
