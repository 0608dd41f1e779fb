#pragma once

// The persistent queue of receipts that tell the server what became of each
// policy delivery: received, applied, cleared or rejected. Receipts ride on
// heartbeats until acknowledged, are recognised by a content digest so the
// same one is never queued twice within a day, and survive restarts in the
// preferences store. All operations run one after the other; the store is
// touched only in a worker.

#include "common/json.h"
#include "common/serial_chain.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

// The stored value and a place to set a damaged one aside. Used from one
// worker at a time.
class SchedulerReceiptStorage {
public:
    virtual ~SchedulerReceiptStorage() = default;
    [[nodiscard]] virtual std::optional<QString> read() = 0;
    [[nodiscard]] virtual bool write(const QString &value) = 0;
    // Copies the value under `asideKey` and removes the stored one.
    [[nodiscard]] virtual bool setAside(const QString &asideKey, const QString &value) = 0;
};

class PreferencesStore;
// The value "scheduler_receipt_outbox_v2" of the preferences file.
class PreferencesReceiptStorage final : public SchedulerReceiptStorage {
public:
    explicit PreferencesReceiptStorage(const QString &storeFilePath);
    ~PreferencesReceiptStorage() override;
    [[nodiscard]] std::optional<QString> read() override;
    [[nodiscard]] bool write(const QString &value) override;
    [[nodiscard]] bool setAside(const QString &asideKey, const QString &value) override;

private:
    std::unique_ptr<PreferencesStore> _store;
};

// A stored value that cannot be read, or a write that did not land.
class SchedulerReceiptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SchedulerReceipt {
    QString deliveryId;
    QString stage;
    std::optional<QString> configSha256{};
    std::optional<qint64> coreGeneration{};
    std::optional<QString> coreContext{};
    std::optional<QString> reason{};
};

class SchedulerReceiptOutbox {
public:
    static constexpr int kMaxRecords = 4096;
    static constexpr int kMaxPending = 256;
    static constexpr int kPerHeartbeat = 16;
    static constexpr qint64 kRetentionSeconds = 86400;
    static constexpr qint64 kFutureSlackSeconds = 300;
    static constexpr qsizetype kMaxStoredCharacters = 1048576;

    static const QString &storageKey();  // "scheduler_receipt_outbox_v2"

    explicit SchedulerReceiptOutbox(std::shared_ptr<SchedulerReceiptStorage> storage);

    // The process-wide outbox over the application's preferences file.
    static SchedulerReceiptOutbox &instance();

    // True when queued or already known; false when invalid or the queue is
    // full. Throws SchedulerReceiptError when the store cannot be written.
    QCoro::Task<bool> add(SchedulerReceipt receipt);
    // Copies of up to 16 pending events, oldest first.
    QCoro::Task<QList<Json>> pending();
    // Marks the receipts acknowledged whose ids were sent and are listed.
    QCoro::Task<> acknowledge(QStringList sentIds, Json acks);

    // Records the reply's delivery (none clears it) under `context` and
    // queues its "received" receipt; failures are logged, never thrown.
    QCoro::Task<> acceptDelivery(Json reply, QString context);
    [[nodiscard]] const std::optional<QString> &currentDeliveryId() const { return _deliveryId; }
    [[nodiscard]] const QString &currentDeliveryContext() const { return _deliveryContext; }

    // The digest that recognises a receipt's content.
    [[nodiscard]] static QString digestOf(const SchedulerReceipt &receipt);
    [[nodiscard]] static bool isValid(const SchedulerReceipt &receipt);

private:
    std::shared_ptr<SchedulerReceiptStorage> _storage;
    SerialChain _chain;
    // The last look found no receipt waiting and none was queued since: only
    // add() makes one, so every heartbeat need not read the store to learn
    // that again.
    bool _nonePending = false;
    std::optional<QString> _deliveryId;
    QString _deliveryContext;
};
