#include "common/request/request_environment.h"

#include "common/string_ext.h"

#include <QCoreApplication>

QString RequestEnvironment::packageUa() const {
    if (packageUserAgent) return packageUserAgent();
    return PackageInfoExtension::ua(QCoreApplication::applicationVersion());
}

QString RequestEnvironment::appUa() const { return appUserAgent ? appUserAgent() : packageUa(); }

RequestEnvironment &RequestEnvironment::global() {
    static RequestEnvironment env;
    return env;
}

QString RequestUa::fromSettings(const std::optional<QString> &globalUa, const QString &packageUa) {
    return StringNullExt::takeFirstValid(globalUa, {packageUa});
}
