/*
 * Backs the developer page: the mode switch works on the shared app settings, the log test on the
 * shared log ring, and the remaining calls pass to the actions object. The model keeps no copy of
 * the mode. A write goes to the settings provider, and the listener set up in the constructor
 * turns the change into the signal.
 */
#include "views/developer/developer_model.h"

#include "common/date_time_ext.h"
#include "common/fixed_list.h"
#include "common/utils.h"
#include "providers/state_container.h"
#include "views/developer/developer_actions.h"

#include <QDateTime>

#include <memory>

using namespace Qt::StringLiterals;

DeveloperModel::DeveloperModel(StateContainer &state, DeveloperActions &actions, QObject *parent)
    : QObject(parent), _state(state), _actions(actions) {
    state.config.appSettingProvider.listen(this, [this](const AppSettingProps &before, const AppSettingProps &after) {
        // Other settings come through the same listener, so only a real change of this field is
        // signalled.
        if (before.developerMode != after.developerMode) Q_EMIT developerModeChanged();
    });
}

bool DeveloperModel::developerMode() const { return _state.config.appSettingProvider.value().developerMode; }

void DeveloperModel::setDeveloperMode(bool on) {
    if (developerMode() == on) return;
    _state.config.appSettingProvider.update([on](AppSettingProps p) {
        p.developerMode = on;
        return p;
    });
}

QList<Log> DeveloperModel::testLines(int count) {
    // Taken once, so the lines of one burst share a single time stamp.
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
    const Ring<Log> ring = _state.app.logsProvider.value();
    // Fills a copy with the current entries and the same capacity, leaving the published ring
    // untouched until the new one replaces it.
    auto next = std::make_shared<FixedList<Log>>(ring->maxLength(), ring->list());
    for (const Log &line : testLines(1000)) next->add(line);
    _state.app.logsProvider.set(std::move(next));
}

void DeveloperModel::crashCore() { _actions.crashCore(); }

void DeveloperModel::clearData() { _actions.clearData(); }

void DeveloperModel::pruneCache() { _actions.pruneCache(); }

#include "moc_developer_model.cpp"
