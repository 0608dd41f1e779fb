#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Where telemetry keeps its small persistent state (queues and counters as
// preference values). Every operation may complete later; writes give false
// when the value did not reach the store.
class AnalyticsStateStore {
public:
    virtual ~AnalyticsStateStore() = default;
    virtual QCoro::Task<std::optional<QString>> readString(QString key) = 0;
    virtual QCoro::Task<bool> writeString(QString key, QString value) = 0;
    virtual QCoro::Task<std::optional<qint64>> readInt(QString key) = 0;
    virtual QCoro::Task<bool> writeInt(QString key, qint64 value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

// The application's shared preferences file. The store is opened afresh for
// every call, so values another part of the client wrote meanwhile are seen;
// file access runs off the calling thread.
class SharedPreferencesAnalyticsStateStore final : public AnalyticsStateStore {
public:
    // An empty path means the application's preferences file.
    explicit SharedPreferencesAnalyticsStateStore(QString filePath = {});

    QCoro::Task<std::optional<QString>> readString(QString key) override;
    QCoro::Task<bool> writeString(QString key, QString value) override;
    QCoro::Task<std::optional<qint64>> readInt(QString key) override;
    QCoro::Task<bool> writeInt(QString key, qint64 value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    [[nodiscard]] QString path() const;

    QString _filePath;
};
