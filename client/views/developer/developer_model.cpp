#include "views/developer/developer_model.h"

#include "common/common_print.h"
#include "common/date_time_ext.h"
#include "common/detached_task.h"
#include "common/fixed_list.h"
#include "common/utils.h"
#include "controller/app_controller.h"
#include "controller/backup_controller_ext.h"
#include "controller/store_controller_ext.h"
#include "core/core_controller.h"
#include "providers/state_container.h"

#include <QDateTime>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Pruning reports to the log only: the page shows no result.
QCoro::Task<> pruneAndLog(AppController &c) {
    try {
        co_await BackupControllerExt::shakingStore(c);
    } catch (const std::exception &e) {
        CommonPrint::instance().log(u"prune cache: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
    }
}

}  // namespace

DeveloperModel::DeveloperModel(AppController &controller, Database &database, Preferences &preferences,
                               std::function<QCoro::Task<>()> forgetSecrets, QObject *parent)
    : QObject(parent), _controller(controller), _database(database), _preferences(preferences),
      _forgetSecrets(std::move(forgetSecrets)) {
    controller.ref().config.appSettingProvider.listen(
        this, [this](const AppSettingProps &before, const AppSettingProps &after) {
            if (before.developerMode != after.developerMode) Q_EMIT developerModeChanged();
        });
}

bool DeveloperModel::developerMode() const { return _controller.ref().config.appSettingProvider.value().developerMode; }

void DeveloperModel::setDeveloperMode(bool on) {
    if (developerMode() == on) return;
    _controller.ref().config.appSettingProvider.update([on](AppSettingProps p) {
        p.developerMode = on;
        return p;
    });
}

QList<Log> DeveloperModel::testLines(int count) {
    const QString now = DateTimeExtension::showFull(QDateTime::currentDateTime());
    QList<Log> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        Log log;
        log.logLevel = LogLevel::info;
        log.dateTime = now;
        log.payload = u"["_s + QString::number(i) + u"]"_s + Utils::generateRandomString();
        lines.push_back(std::move(log));
    }
    return lines;
}

void DeveloperModel::logsTest() {
    // One change of the list for the whole burst: the logs page redraws once.
    const Ring<Log> ring = _controller.ref().app.logsProvider.value();
    auto next = std::make_shared<FixedList<Log>>(ring->maxLength(), ring->list());
    for (const Log &line : testLines(1000)) next->add(line);
    _controller.ref().app.logsProvider.set(std::move(next));
}

void DeveloperModel::crashCore() { runDetached(_controller.core().crash()); }

void DeveloperModel::clearData() {
    AppController *c = &_controller;
    runDetached(StoreControllerExt::handleClear(_controller, _preferences, _database, _forgetSecrets,
                                                [c] { c->handleExit(false); }));
}

void DeveloperModel::pruneCache() { runDetached(pruneAndLog(_controller)); }

#include "moc_developer_model.cpp"
