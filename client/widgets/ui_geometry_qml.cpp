#include "widgets/ui_geometry_qml.h"

#include "widgets/dialog_geometry.h"

QVariantMap UiGeometryQml::dialogContentBox(double viewWidth, double viewHeight) {
    const DialogContentBox box = ::dialogContentBox({viewWidth, viewHeight});
    return {{QStringLiteral("width"), box.width}, {QStringLiteral("maxHeight"), box.maxHeight}};
}

#include "moc_ui_geometry_qml.cpp"
