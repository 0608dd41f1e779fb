#pragma once

// One-off reads of state cells through the controller, for code outside the
// view tree; none of them subscribes, waits or fails.

#include "models/config/config.h"
#include "models/core/params.h"
#include "models/group.h"
#include "models/profile/profile.h"

#include <QList>
#include <QString>

#include <optional>

class AppController;

namespace StateControllerExt {

[[nodiscard]] bool isStart(const AppController &c);
[[nodiscard]] Config config(const AppController &c);
// The patch's global User-Agent when not blank (trimmed), else the package's.
[[nodiscard]] QString ua(const AppController &c);
// The current selection map and the delay-test URL.
[[nodiscard]] SetupParams setupParams(const AppController &c);
[[nodiscard]] std::optional<Profile> currentProfile(const AppController &c);
[[nodiscard]] QList<Group> groups(const AppController &c);
// Null (none) without a current profile.
[[nodiscard]] std::optional<QString> getCurrentGroupName(const AppController &c);
// Read-only: a copy.
[[nodiscard]] QList<Group> getCurrentGroups(AppController &c);
// The delay-test URL of that group: its own when valid, else the setting's.
[[nodiscard]] QString getRealTestUrl(AppController &c, const QString &groupName);
[[nodiscard]] std::optional<QString> getSelectedProxyName(AppController &c, const QString &groupName);
[[nodiscard]] qint64 getProxiesColumns(AppController &c);
[[nodiscard]] bool isMobile(const AppController &c);

}  // namespace StateControllerExt
