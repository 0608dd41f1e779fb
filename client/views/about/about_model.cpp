/*
 * Reads the update-check flag from the settings cell on each call instead of keeping a copy, so
 * reader and cell cannot disagree. A write goes into the cell and comes back through the listener,
 * which raises the property's signal.
 */
#include "views/about/about_model.h"

#include "providers/state_container.h"

#include <QCoreApplication>

AboutModel::AboutModel(StateContainer &container, QObject *parent) : QObject(parent), _container(container) {
    container.config.appSettingProvider.listen(this,
                                               [this](const AppSettingProps &before, const AppSettingProps &after) {
                                                   // The cell holds other settings too, so a change to
                                                   // one of those must not signal this property.
                                                   if (before.autoCheckUpdate != after.autoCheckUpdate)
                                                       Q_EMIT autoCheckUpdateChanged();
                                               });
}

// The start-up sets the application's version from the package it runs as.
QString AboutModel::version() { return QCoreApplication::applicationVersion(); }

bool AboutModel::autoCheckUpdate() const { return _container.config.appSettingProvider.value().autoCheckUpdate; }

void AboutModel::setAutoCheckUpdate(bool on) {
    if (autoCheckUpdate() == on) return;
    // The function gets the current settings and returns them with one field replaced, which
    // leaves the others as they were.
    _container.config.appSettingProvider.update([on](AppSettingProps p) {
        p.autoCheckUpdate = on;
        return p;
    });
}

void AboutModel::enableDeveloperMode() {
    _container.config.appSettingProvider.update([](AppSettingProps p) {
        p.developerMode = true;
        return p;
    });
}
