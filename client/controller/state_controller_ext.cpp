/*
 * Answers single questions about the controller's state by forwarding each to the controller or to
 * a cell of its container, and returns values that do not follow later changes.
 */
#include "controller/state_controller_ext.h"

#include "common/string_ext.h"
#include "controller/app_controller.h"
#include "common/request/request_environment.h"
#include "providers/state_container.h"
#include "state/global_state.h"

namespace StateControllerExt {

bool isStart(const AppController &c) { return c.isStart(); }

Config config(const AppController &c) { return c.ref().currentConfig(); }

QString ua(const AppController &c) { return c.requestHost().appUa(); }

SetupParams setupParams(const AppController &c) {
    return SetupParams{c.selectedMap(), c.ref().config.appSettingProvider.value().testUrl};
}

std::optional<Profile> currentProfile(const AppController &c) { return c.currentProfile(); }

// Returns a copy of the list. The cell's value is dereferenced without a test, so it must hold a
// list even when there are no groups.
QList<Group> groups(const AppController &c) { return *c.ref().app.groupsProvider.value(); }

std::optional<QString> getCurrentGroupName(const AppController &c) {
    const auto profile = c.currentProfile();
    if (!profile) return std::nullopt;
    return profile->currentGroupName;
}

QList<Group> getCurrentGroups(AppController &c) {
    return c.ref().groups.currentGroupsStateProvider.read().value().value;
}

// The loop does not stop at a match, so with two groups of the same name the last one's URL
// counts. An unknown group, or one without a URL, passes none on, and realTestUrlProvider settles
// the result.
QString getRealTestUrl(AppController &c, const QString &groupName) {
    std::optional<QString> groupUrl;
    for (const Group &g : *c.ref().app.groupsProvider.value())
        if (g.name == groupName) groupUrl = g.testUrl;
    return c.ref().lookups.realTestUrlProvider(groupUrl).value();
}

std::optional<QString> getSelectedProxyName(AppController &c, const QString &groupName) {
    return c.ref().lookups.getSelectedProxyNameProvider(groupName).value();
}

qint64 getProxiesColumns(AppController &c) { return c.ref().groups.getProxiesColumnsProvider.read().value(); }

bool isMobile(const AppController &c) { return c.ref().layout.isMobileViewProvider.value(); }

}  // namespace StateControllerExt
