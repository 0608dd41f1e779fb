#pragma once

// Golden files of the configuration-build tests, read from the source tree.

#include <QByteArray>
#include "support/qt_tree_path.h"
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

inline QByteArray readGolden(const char *name) {
    QFile f(pelko::testing::qTreePath(CONFIG_BUILD_GOLDEN_DIR "/") + QString::fromUtf8(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}
