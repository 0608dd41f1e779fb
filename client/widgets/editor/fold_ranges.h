#pragma once

// The blocks of a text that the editor can fold: YAML by indentation, JSON and
// JavaScript by brackets (those inside strings and comments do not count).

#include "enum/enums.h"

#include <QList>
#include <QStringView>

namespace editor {

// Lines counted from 0. Folding keeps `first` in sight and hides the lines
// after it up to and including `last`.
struct FoldRange {
    qsizetype first = 0;
    qsizetype last = 0;
    bool operator==(const FoldRange &) const = default;
};

// At most one range per first line (the widest), sorted by first line. Lines
// are split at "\n"; a bracket left open or a stray closing one folds nothing
// and breaks no other range.
[[nodiscard]] QList<FoldRange> foldRanges(Language language, QStringView text);

}  // namespace editor
