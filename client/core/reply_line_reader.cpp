#include "core/reply_line_reader.h"

#include "common/json.h"

#include <string>
#include <utility>
#include <vector>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Cursor {
public:
    explicit Cursor(std::string_view text) : _at(text.data()), _end(text.data() + text.size()) {}

    void skipSpace() {
        while (_at != _end && isSpace(*_at)) ++_at;
    }
    [[nodiscard]] bool atEnd() const { return _at == _end; }
    // Takes `c` when it comes next.
    bool take(char c) {
        if (_at == _end || *_at != c) return false;
        ++_at;
        return true;
    }

    // A text of printable ASCII without escapes, its quotes taken; none for
    // anything else, which only the general parse reads right.
    std::optional<std::string_view> plainText() {
        if (!take('"')) return std::nullopt;
        const char *from = _at;
        for (; _at != _end; ++_at) {
            const auto c = static_cast<unsigned char>(*_at);
            if (c == '"') return std::string_view(from, size_t(_at++ - from));
            if (c == '\\' || c < 0x20 || c >= 0x80) return std::nullopt;
        }
        return std::nullopt;
    }

    // The text of the value that starts here, cut by its quotes and brackets
    // alone: it is exact for a value that is JSON, and the value's own parse
    // refuses one that is not. None when the text ends first.
    std::optional<std::string_view> valueText() {
        const char *from = _at;
        if (_at == _end) return std::nullopt;
        if (*_at == '"' || *_at == '{' || *_at == '[') {
            int depth = 0;
            bool inText = false;
            for (; _at != _end; ++_at) {
                const char c = *_at;
                if (inText) {
                    if (c == '\\') {
                        if (++_at == _end) return std::nullopt;
                    } else if (c == '"') {
                        inText = false;
                        if (depth == 0) return std::string_view(from, size_t(++_at - from));
                    }
                    continue;
                }
                if (c == '"') inText = true;
                else if (c == '{' || c == '[') ++depth;
                else if ((c == '}' || c == ']') && --depth == 0) return std::string_view(from, size_t(++_at - from));
            }
            return std::nullopt;
        }
        while (_at != _end && *_at != ',' && *_at != '}' && !isSpace(*_at)) ++_at;
        return std::string_view(from, size_t(_at - from));
    }

private:
    const char *_at;
    const char *_end;
};

std::optional<ActionMethod> methodNamed(std::string_view name) {
    // The wire names, read once: a reply's method is looked up for every line.
    static const auto names = [] {
        const QList<ActionMethod> values = pelko::enumValues<ActionMethod>();
        std::vector<std::string> out;
        out.reserve(size_t(values.size()));
        for (const ActionMethod m : values) out.push_back(pelko::enumJsonName(m).toStdString());
        return out;
    }();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<ActionMethod>(i);
    return std::nullopt;
}

// The data's value: the three words and plain texts made at once, the rest
// parsed as the part of the line it is (one level inside the line's object).
// A value that could be mistaken for JSON by the parse alone, such as one
// behind a byte-order mark, is left to the general parse.
std::optional<Json> dataOf(std::string_view text) {
    if (text == "true") return Json(true);
    if (text == "false") return Json(false);
    if (text == "null") return Json(nullptr);
    const char first = text.front();
    const bool startsValue =
        first == '"' || first == '{' || first == '[' || first == '-' || (first >= '0' && first <= '9');
    if (!startsValue) return std::nullopt;
    if (first == '"') {
        Cursor plain(text);
        if (const auto inner = plain.plainText(); inner && plain.atEnd()) return Json(std::string(*inner));
    }
    auto parsed = pelko::json::parseNested(text, 1);
    if (!parsed.value) return std::nullopt;
    return std::move(parsed.value);
}

}  // namespace

std::optional<ActionResult> readReplyLineQuickly(std::string_view line) {
    Cursor at(line);
    at.skipSpace();
    if (!at.take('{')) return std::nullopt;
    ActionResult r;
    bool sawMethod = false;
    bool sawData = false;
    bool sawId = false;
    bool sawCode = false;
    at.skipSpace();
    if (at.take('}')) return std::nullopt;  // no method
    for (;;) {
        at.skipSpace();
        const auto key = at.plainText();
        if (!key) return std::nullopt;
        at.skipSpace();
        if (!at.take(':')) return std::nullopt;
        at.skipSpace();
        const auto value = at.valueText();
        if (!value || value->empty()) return std::nullopt;
        if (*key == "method") {
            if (std::exchange(sawMethod, true)) return std::nullopt;
            Cursor text(*value);
            const auto name = text.plainText();
            if (!name || !text.atEnd()) return std::nullopt;
            const auto method = methodNamed(*name);
            if (!method) return std::nullopt;
            r.method = *method;
        } else if (*key == "data") {
            if (std::exchange(sawData, true)) return std::nullopt;
            auto data = dataOf(*value);
            if (!data) return std::nullopt;
            r.data = std::move(*data);
        } else if (*key == "id") {
            if (std::exchange(sawId, true)) return std::nullopt;
            if (*value != "null") {
                Cursor text(*value);
                const auto id = text.plainText();
                if (!id || !text.atEnd()) return std::nullopt;
                r.id = QString::fromLatin1(id->data(), qsizetype(id->size()));
            }
        } else if (*key == "code") {
            if (std::exchange(sawCode, true)) return std::nullopt;
            if (*value == "-1") r.code = ResultType::error;
            else if (*value != "0" && *value != "null") return std::nullopt;
        } else {
            return std::nullopt;
        }
        at.skipSpace();
        if (at.take('}')) break;
        if (!at.take(',')) return std::nullopt;
    }
    at.skipSpace();
    if (!at.atEnd() || !sawMethod) return std::nullopt;
    return r;
}
