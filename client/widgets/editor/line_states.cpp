/*
 * Keeps end states for an unbroken run of lines from the top, entry n belonging to line n.
 * Questions extend the run by scanning downwards; an edit or a new language cuts it back.
 */
#include "widgets/editor/line_states.h"

namespace editor {

void LineStates::setLanguage(Language language) {
    if (language == _language) return;
    _language = language;
    _ends.clear();
}

int LineStates::stateBefore(int line, const LineText &text) {
    if (line <= 0) return plainState;
    while (_ends.size() < line) {
        const int n = int(_ends.size());
        const int start = n == 0 ? plainState : _ends.last();
        _ends.append(scanLine(_language, text(n), start).endState);
    }
    return _ends.at(line - 1);
}

void LineStates::forgetFrom(int line) {
    if (line < 0) line = 0;
    if (line < _ends.size()) _ends.resize(line);
}

}  // namespace editor
