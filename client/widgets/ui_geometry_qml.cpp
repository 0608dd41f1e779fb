/*
 * Offers dialog and corner sums to QML, handing the content box over as a map with named entries.
 */
#include "widgets/ui_geometry_qml.h"

#include "widgets/dialog_geometry.h"

#include <algorithm>
#include <cmath>

QVariantMap UiGeometryQml::dialogContentBox(double viewWidth, double viewHeight) {
    const DialogContentBox box = ::dialogContentBox({viewWidth, viewHeight});
    return {{QStringLiteral("width"), box.width}, {QStringLiteral("maxHeight"), box.maxHeight}};
}

bool UiGeometryQml::fractionalRatio(double devicePixelRatio) {
    return std::abs(devicePixelRatio - std::round(devicePixelRatio)) > 1e-6;
}

// A radius of 8 stays 8 at ratio 2 and becomes 7.5 at 1.25; 0.3 becomes 0 there.
double UiGeometryQml::cornerRadius(double radius, double devicePixelRatio) {
    const double given = std::max(0.0, radius);
    return fractionalRatio(devicePixelRatio) ? std::max(0.0, given - 0.5) : given;
}

#include "moc_ui_geometry_qml.cpp"
