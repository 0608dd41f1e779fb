/*
 * Maps the page's switches onto boolean members of AppSettingProps through one table, so names,
 * values and set agree on what a row number means. A press goes through set into the settings
 * provider, whose listener compares old and new settings and emits valuesChanged when a row
 * differs. A change made elsewhere therefore reaches the view the same way as one made here.
 */
#include "views/application_setting/application_setting_model.h"

#include "providers/state_container.h"

#include <array>

namespace {

struct Row {
    const char *name;
    bool AppSettingProps::*field;
};

// The position is the row number; a key may differ from its field, as "logcat" drives openLogs.
constexpr std::array<Row, 8> kRows{{
    {"minimizeOnExit", &AppSettingProps::minimizeOnExit},
    {"autoLaunch", &AppSettingProps::autoLaunch},
    {"silentLaunch", &AppSettingProps::silentLaunch},
    {"autoRun", &AppSettingProps::autoRun},
    {"smartSwitch", &AppSettingProps::smartSwitchNode},
    {"logcat", &AppSettingProps::openLogs},
    {"autoCloseConnections", &AppSettingProps::closeConnections},
    {"onlyStatisticsProxy", &AppSettingProps::onlyStatisticsProxy},
}};

}  // namespace

ApplicationSettingModel::ApplicationSettingModel(StateContainer &container, QObject *parent)
    : QObject(parent), _container(container) {
    container.config.appSettingProvider.listen(this,
                                               [this](const AppSettingProps &before, const AppSettingProps &after) {
                                                   // One signal covers the whole list, so the first
                                                   // difference is enough; a change to a setting
                                                   // outside the table emits nothing.
                                                   for (const Row &row : kRows)
                                                       if (before.*row.field != after.*row.field) {
                                                           Q_EMIT valuesChanged();
                                                           return;
                                                       }
                                               });
}

QStringList ApplicationSettingModel::names() {
    QStringList list;
    for (const Row &row : kRows) list.push_back(QString::fromLatin1(row.name));
    return list;
}

QVariantList ApplicationSettingModel::values() const {
    const AppSettingProps props = _container.config.appSettingProvider.value();
    QVariantList list;
    for (const Row &row : kRows) list.push_back(props.*row.field);
    return list;
}

void ApplicationSettingModel::set(int row, bool value) {
    // With eight rows, 0 to 7 pass; -1 and 8 are ignored.
    if (row < 0 || row >= int(kRows.size())) return;
    bool AppSettingProps::*field = kRows.at(std::size_t(row)).field;
    if (_container.config.appSettingProvider.value().*field == value) return;
    _container.config.appSettingProvider.update([field, value](AppSettingProps p) {
        p.*field = value;
        return p;
    });
}
