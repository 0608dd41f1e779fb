/*
 * Tells the HTTP layer, at each request, whether and where to go through the engine and which
 * User-Agent to send. Nothing is cached: attach flag, started state, port and settings are read
 * when asked, so a change counts from the next request.
 */
#include "controller/app_request_host.h"

#include "common/string_ext.h"
#include "providers/state_container.h"
#include "state/global_state.h"

// Keeps a reference to the flag, not its value, so the flag must outlive this object.
AppRequestHost::AppRequestHost(StateContainer &container, const GlobalState &global, const bool &attached)
    : _container(container), _global(global), _attached(attached), _isStart(container.layout.isStartProvider.watch()) {}

bool AppRequestHost::attached() const { return _attached; }

bool AppRequestHost::started() const { return _isStart->value(); }

int AppRequestHost::port() const { return int(_container.config.patchClashConfigProvider.value().mixedPort); }

QString AppRequestHost::appUa() const {
    return RequestUa::fromSettings(_container.config.patchClashConfigProvider.value().globalUa, packageUa());
}

QString AppRequestHost::packageUa() const {
    // Before the package information is read, the build's own version stands in.
    const auto &info = _global.packageInfo();
    return info ? PackageInfoExtension::ua(info->version) : RequestUa::ofPackage();
}
