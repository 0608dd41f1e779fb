#pragma once

// What the resources page asks of the engine and the message dialog.

#include "models/core/params.h"

#include <QCoroTask>
#include <QString>

class GeoDataSource {
public:
    virtual ~GeoDataSource() = default;
    // The engine's download of one geodata file: "" on success, else its error.
    virtual QCoro::Task<QString> updateGeoData(UpdateGeoDataParams params) = 0;
    // A message dialog, not waited for.
    virtual void showMessage(const QString &title, const QString &message) = 0;
};
