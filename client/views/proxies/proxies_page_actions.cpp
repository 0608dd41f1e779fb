/*
 * Carries out the proxies page's requests through the controller. The open group, choices and
 * unfold set go to the controller's extensions, and notices to its global state. No copy is kept
 * here, so chosen() asks afresh each time.
 */
#include "views/proxies/proxies_page_actions.h"

#include "controller/app_controller.h"
#include "controller/proxies_controller_ext.h"
#include "controller/state_controller_ext.h"
#include "state/global_state.h"

void ControllerProxiesPageActions::openGroup(const QString &group) {
    ProxiesControllerExt::updateCurrentGroupName(_c, group);
}

void ControllerProxiesPageActions::choose(const QString &group, const QString &node) {
    ProxiesControllerExt::updateCurrentSelectedMap(_c, group, node);
    ProxiesControllerExt::changeProxyDebounce(_c, group, node);
}

QString ControllerProxiesPageActions::chosen(const QString &group) const {
    return StateControllerExt::getSelectedProxyName(_c, group).value_or(QString());
}

void ControllerProxiesPageActions::toggleFold(const QString &group) {
    const auto profile = _c.currentProfile();
    if (!profile) return;
    // Read in place, so `profile` must live until the call below. With A and B unfolded, toggling
    // A hands over B alone, and toggling C hands over all three.
    const OrderedStringSet &unfolded = profile->unfoldSet;
    ProxiesControllerExt::updateCurrentUnfoldSet(_c, unfolded.contains(group) ? unfolded.removed(group)
                                                                              : unfolded.inserted(group));
}

void ControllerProxiesPageActions::notify(const QString &text) { _c.global().showNotifier(text); }
