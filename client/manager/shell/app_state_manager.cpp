/*
 * Connects application events and two watched state cells to the controller, the network check and
 * the system services. The constructor sets up the listeners and an application-wide event filter,
 * and the destructor removes the filter. Of the lifecycle states, each is logged but only a return
 * to active starts work.
 */
#include "manager/shell/app_state_manager.h"

#include "common/common_print.h"
#include "common/desktop/system_operations.h"
#include "manager/shell/network_detection.h"
#include "controller/shell_controller.h"
#include "platform/services/window_service.h"
#include "providers/state_container.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {
// A value outside the four cases falls through to the "unknown" name.
QString stateName(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return u"AppLifecycleState.resumed"_s;
    case Qt::ApplicationInactive:
        return u"AppLifecycleState.inactive"_s;
    case Qt::ApplicationHidden:
        return u"AppLifecycleState.hidden"_s;
    case Qt::ApplicationSuspended:
        return u"AppLifecycleState.paused"_s;
    }
    return u"AppLifecycleState.unknown"_s;
}
}  // namespace

AppStateManager::AppStateManager(Deps deps, QObject *parent) : QObject(parent), _deps(std::move(deps)) {
    // Without a GUI application the cast gives null, and neither the state signal nor the filter
    // is connected.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { onApplicationStateChanged(state); });
        app->installEventFilter(this);
    }
    _checkIp = _deps.container.services.checkIpProvider.watch();
    _checkIp->cell.listen(this, [this](const ServiceStateCells::CheckIp &, const ServiceStateCells::CheckIp &next) {
        if (next.a && next.c) _deps.networkDetection.startCheck();
    });
    _needUpdateGroups = _deps.container.services.needUpdateGroupsProvider.watch();
    // Both values are ignored; the notification alone asks for the refresh.
    _needUpdateGroups->cell.listen(
        this, [this](const ServiceStateCells::NeedUpdateGroups &, const ServiceStateCells::NeedUpdateGroups &) {
            _deps.controller.updateGroupsDebounce();
        });
}

AppStateManager::~AppStateManager() {
    // The application object may already be gone at shutdown, when instance() returns null.
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

// A filter on the application sees events for other objects too, hence the test on `watched`.
// Every event is passed on to the base class, so none is swallowed here.
bool AppStateManager::eventFilter(QObject *watched, QEvent *event) {
    // The desktop's colours changed: light or dark may have too.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        _deps.system.updateBrightness();
    return QObject::eventFilter(watched, event);
}

void AppStateManager::onApplicationStateChanged(Qt::ApplicationState state) {
    CommonPrint::instance().log(stateName(state));
    if (state != Qt::ApplicationActive) return;
    _deps.controller.renderResume();
    const Lifetime::Token life = _lifetime.token();
    // The check waits for a frame, by which time this manager may be destroyed; the captured token
    // is tested before `_deps` is used.
    _deps.window.afterNextFrame([this, life] {
        if (!life.ended()) _deps.controller.tryCheckIp();
    });
}

#include "moc_app_state_manager.cpp"
