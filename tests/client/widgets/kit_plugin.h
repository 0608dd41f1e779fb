// The kit's static QML module "Pelko", for a test that loads pages of it. A
// header, so that two tests of one unity batch import it once.
#pragma once

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
