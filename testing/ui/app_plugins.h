// The static QML modules of the program, "Pelko" and "Pelko.App", for a test
// that loads its pages. A header, so that two tests of one unity batch import
// them once.
#pragma once

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)
