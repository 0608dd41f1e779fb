#include "controller/app_request_host.h"

#include "common/string_ext.h"
#include "controller/app_controller.h"
#include "providers/state_container.h"
#include "state/global_state.h"

bool AppRequestHost::attached() const { return _c.isAttach(); }

bool AppRequestHost::started() const { return _c.isStart(); }

int AppRequestHost::port() const { return int(_c.ref().config.patchClashConfigProvider.value().mixedPort); }

QString AppRequestHost::appUa() const {
    return RequestUa::fromSettings(_c.ref().config.patchClashConfigProvider.value().globalUa, packageUa());
}

QString AppRequestHost::packageUa() const {
    // Before the package information is read, the build's own version stands in.
    const auto &info = _c.global().packageInfo();
    return info ? PackageInfoExtension::ua(info->version) : RequestUa::ofPackage();
}
