#include "views/home/home_services.h"

#include <QJSEngine>

HomeServices::HomeServices(Parts parts, QObject *parent) : QObject(parent), _parts(std::move(parts)) {}

QObject *HomeServices::pageServices(const QString &page) const {
    QObject *own = _parts.pages ? _parts.pages(page) : nullptr;
    // The application owns it: handed to QML without a parent, it would
    // become the script engine's, and its collector would delete it.
    if (own) QJSEngine::setObjectOwnership(own, QJSEngine::CppOwnership);
    return own;
}
