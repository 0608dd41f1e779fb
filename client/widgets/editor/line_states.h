#pragma once

// The state each line of a text ends in for the colour scanner, found only as
// far down as someone has looked: opening a large profile colours the lines
// on screen without reading the rest, and an edit forgets only the states
// from the edited line on.

#include "enum/enums.h"
#include "widgets/editor/syntax_scan.h"

#include <QList>
#include <QString>

#include <functional>

namespace editor {

class LineStates {
public:
    // The text of line `n` (from 0).
    using LineText = std::function<QString(int)>;

    explicit LineStates(Language language = Language::yaml) : _language(language) {}

    [[nodiscard]] Language language() const { return _language; }
    void setLanguage(Language language);
    // The state line `line` starts in, reading the lines above it that no one
    // read since they last changed.
    [[nodiscard]] int stateBefore(int line, const LineText &text);
    // Line `line` changed (or lines were added or removed from there on).
    void forgetFrom(int line);
    // How many lines' end states are known, from the top.
    [[nodiscard]] int known() const { return int(_ends.size()); }

private:
    Language _language;
    QList<int> _ends;
};

}  // namespace editor
