#pragma once

// The YAML text of engine configurations: two-blank indentation, texts in
// double quotes, multi-line texts as literal blocks, keys plain unless a
// reader would take them for something else, one line feed at the end.

#include "common/json.h"
#include "common/result.h"

#include <QByteArray>
#include <QString>

#include <string>

class Yaml {
public:
    // The process-wide instance; it holds no state, so any thread may use it.
    static const Yaml &instance();

    // A value whose lists and maps nest deeper than pelko::json::maxNestingDepth
    // is refused: the writer descends once per level.
    [[nodiscard]] Result<QString> encode(const Json &value) const;
    // The same text as UTF-8, without the round trip through QString.
    [[nodiscard]] Result<QByteArray> encodeUtf8(const Json &value) const;
    // Appends the text to `out`; on failure `out` is left as it was.
    [[nodiscard]] Result<void> encodeTo(const Json &value, std::string &out) const;
};
