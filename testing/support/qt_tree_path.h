#pragma once

#include "support/tree_path.h"

#include <QString>

namespace pelko::testing {

// treePath() for the Qt side of the tests (QML scenes, pictures' folders).
[[nodiscard]] inline QString qTreePath(std::string_view relativeToProgram) {
    return QString::fromStdString(treePath(relativeToProgram));
}

}  // namespace pelko::testing
