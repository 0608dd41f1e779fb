#include "views/about/about_services.h"

AboutServices::AboutServices(Parts parts, QObject *parent) : QObject(parent), _parts(std::move(parts)) {}

void AboutServices::checkUpdate() const {
    if (_parts.checkUpdate) _parts.checkUpdate();
}
