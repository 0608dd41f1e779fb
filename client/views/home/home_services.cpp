#include "views/home/home_services.h"

HomeServices::HomeServices(Parts parts, QObject *parent) : QObject(parent), _parts(std::move(parts)) {}

QObject *HomeServices::pageServices(const QString &page) const { return _parts.pages ? _parts.pages(page) : nullptr; }
