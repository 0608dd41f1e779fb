#include "common/analytics/analytics_queue_store.h"

#include "platform/preferences_store.h"
#include "platform/registry.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

AnalyticsQueueStore::AnalyticsQueueStore(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<Registry> registry)
    : _prefs(std::move(prefs)), _registry(std::move(registry)) {
    _io.setMaxThreadCount(1);
    _io.setExpiryTimeout(-1);
}

AnalyticsQueueStore::~AnalyticsQueueStore() { _io.waitForDone(); }

QCoro::Task<bool> AnalyticsQueueStore::available() {
    auto job = QtConcurrent::run(&_io, [p = _prefs] { return p->available(); });
    co_return co_await job;
}

QCoro::Task<std::optional<QString>> AnalyticsQueueStore::getString(QString key) {
    auto job = QtConcurrent::run(&_io, [p = _prefs, key] { return p->getString(key); });
    co_return co_await job;
}

QCoro::Task<AnalyticsQueueStore::ListRead> AnalyticsQueueStore::getList(QString key) {
    auto job = QtConcurrent::run(&_io, [p = _prefs, key] {
        ListRead r;
        if (!p->available()) return r;
        if (!p->contains(key)) {
            r.readable = true;
            return r;
        }
        auto items = p->getStringList(key);
        if (!items) return r;
        r.readable = true;
        r.items = std::move(*items);
        return r;
    });
    co_return co_await job;
}

QCoro::Task<bool> AnalyticsQueueStore::setString(QString key, QString value) {
    auto job = QtConcurrent::run(&_io, [p = _prefs, key, value] { return p->setString(key, value); });
    co_return co_await job;
}

QCoro::Task<bool> AnalyticsQueueStore::setList(QString key, QStringList value) {
    auto job = QtConcurrent::run(&_io, [p = _prefs, key, value] { return p->setStringList(key, value); });
    co_return co_await job;
}

QCoro::Task<bool> AnalyticsQueueStore::registryFlagSet(QString keyPath, QString valueName) {
    auto job = QtConcurrent::run(&_io, [r = _registry, keyPath, valueName] {
        if (!r) return false;
        const auto v = r->readDword(keyPath, valueName);
        return v.isSuccess() && v.data && *v.data == 1;
    });
    co_return co_await job;
}

QCoro::Task<bool> AnalyticsQueueStore::setRegistryFlag(QString keyPath, QString valueName) {
    auto job = QtConcurrent::run(
        &_io, [r = _registry, keyPath, valueName] { return r && r->writeDword(keyPath, valueName, 1).isSuccess(); });
    co_return co_await job;
}
