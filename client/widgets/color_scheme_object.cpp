/*
 * Swaps in a different scheme, then notifies the bindings; an equal scheme changes nothing.
 */
#include "widgets/color_scheme_object.h"

ColorSchemeObject::ColorSchemeObject(QObject *parent) : QObject(parent) {}

void ColorSchemeObject::setScheme(const pelko::color::ColorScheme &scheme) {
    if (scheme == _scheme) return;
    _scheme = scheme;
    Q_EMIT changed();
}

#include "moc_color_scheme_object.cpp"
