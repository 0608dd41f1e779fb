#include "views/home/home_services.h"

HomeServices::HomeServices(Screens screens, QObject *parent) : QObject(parent), _screens(screens) {}
