/*
 * Builds the page's model on the container in the stored parts and passes the update check on to
 * its callback.
 */
#include "views/about/about_services.h"

#include "views/about/about_model.h"

AboutServices::AboutServices(Parts parts, QObject *parent)
    : QObject(parent), _parts(std::move(parts)), _model(std::make_unique<AboutModel>(_parts.container)) {}

// Defined here because destroying the unique_ptr needs the complete AboutModel, which the header
// only declares.
AboutServices::~AboutServices() = default;

void AboutServices::checkUpdate() const {
    if (_parts.checkUpdate) _parts.checkUpdate();
}
