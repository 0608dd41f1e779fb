/*
 * Builds the package's User-Agent from the application version read at each call, so that version
 * must be set beforehand.
 */
#include "common/request/request_environment.h"

#include "common/string_ext.h"

#include <QCoreApplication>

QString RequestUa::fromSettings(const std::optional<QString> &globalUa, const QString &packageUa) {
    return StringNullExt::takeFirstValid(globalUa, {packageUa});
}

QString RequestUa::ofPackage() { return PackageInfoExtension::ua(QCoreApplication::applicationVersion()); }
