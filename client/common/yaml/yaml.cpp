/*
 * Writes a JSON value as YAML text by recursive descent: appendValue picks the form by type and
 * calls itself for list items and map values, passing down the indentation and the depth. Output
 * goes through a sink that makes room ahead, so finish() has to run before a buffer is handed out
 * as a result. Nesting beyond the limit leaves the recursion as a TooDeep exception, which the two
 * entry points turn into an error result.
 */
#include "common/yaml/yaml.h"

#include "common/yaml/yaml_scalar.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

using namespace Qt::StringLiterals;
using namespace std::string_view_literals;

namespace {

using pelko::yaml::appendQuoted;

// A line feed and the deepest indentation the nesting limit allows, so that
// a new line is one append.
constexpr size_t maxIndent = 2 * (size_t(pelko::json::maxNestingDepth) + 1);
constexpr std::array<char, maxIndent + 1> lineStarts = [] {
    std::array<char, maxIndent + 1> text{};
    text.fill(' ');
    text[0] = '\n';
    return text;
}();

// The line feed comes before the indentation, so a line is ended by whatever follows it; the entry
// points add the last line feed themselves.
template <class Out>
void newLine(Out &out, int indent) {
    if (size_t(indent) <= maxIndent) {
        out.append(std::string_view(lineStarts.data(), size_t(indent) + 1));
        return;
    }
    out += '\n';
    out.append(size_t(indent), ' ');
}

bool isNonEmptyContainer(const Json &v) { return (v.is_object() || v.is_array()) && !v.empty(); }

template <class Out, class Int>
void appendInt(Out &out, Int v) {
    // The longest 64-bit values take 20 characters, sign included, so to_chars cannot run out of
    // room and its error code needs no check.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

template <class Out>
void appendFloat(Out &out, const Json &v) {
    const double d = v.get<double>();
    // JSON has no text for these; the YAML forms keep them numbers.
    if (std::isnan(d)) out += ".nan"sv;
    else if (std::isinf(d)) out += d > 0 ? ".inf"sv : "-.inf"sv;
    else out += v.dump();  // shortest round-trip text, "1.0" stays a float
}

template <class Out>
void appendText(Out &out, const std::string &t, int indent) {
    if (t.empty()) {
        out += "\"\""sv;
        return;
    }
    // A block at the left margin (a text that is the whole document) is read
    // as empty by common readers, so only nested texts become blocks.
    if (indent == 0 || t.find('\n') == std::string::npos || pelko::yaml::needsEscape(t)) {
        appendQuoted(out, t);
        return;
    }
    // The header tells the reader how many final line feeds to restore: "a\nb" is written with
    // "|-", "a\nb\n" with "|", and "a\n\n" with "|+".
    std::string_view body = t;
    char chomp = '-';
    if (body.back() == '\n') {
        body.remove_suffix(1);
        // Clipping keeps one line feed; more than one needs "keep".
        chomp = (body.empty() || body.back() == '\n') ? '+' : '\0';
    }
    // A reader guesses the block's indentation from its first non-empty line,
    // so a first line that starts with blanks must state it.
    const size_t firstContent = body.find_first_not_of('\n');
    const bool statesIndent = firstContent != std::string_view::npos && body[firstContent] == ' ';
    out += '|';
    // The digit counts blanks beyond the parent node, not from the margin. Each level adds two, so
    // it is 2 at any depth.
    if (statesIndent) out += '2';
    if (chomp != '\0') out += chomp;
    // Empty lines get their indentation too. The last piece is written without a line feed, since
    // the next entry or the end of the document supplies it.
    for (size_t pos = 0;;) {
        const size_t end = body.find('\n', pos);
        newLine(out, indent);
        if (end == std::string_view::npos) {
            out.append(body.substr(pos));
            break;
        }
        out.append(body.substr(pos, end - pos));
        pos = end + 1;
    }
}

template <class Out>
void appendKey(Out &out, const std::string &key) {
    if (pelko::yaml::keyNeedsQuotes(key)) appendQuoted(out, key);
    else out += key;
}

// Thrown when the value nests too deep; caught where the writing starts.
struct TooDeep {};

QString tooDeepMessage() {
    return u"cannot write YAML: nesting deeper than "_s + QString::number(pelko::json::maxNestingDepth) + u" levels"_s;
}

template <class Out>
void appendValue(Out &out, const Json &v, int indent, int depth) {
    // depth is the number of containers around v, so exactly maxNestingDepth nested containers are
    // written and one more throws, even if it is empty. A scalar inside the deepest container
    // still passes.
    if ((v.is_array() || v.is_object()) && depth >= pelko::json::maxNestingDepth) throw TooDeep{};
    switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        out += "null"sv;
        return;
    case Json::value_t::boolean:
        out += v.get<bool>() ? "true"sv : "false"sv;
        return;
    case Json::value_t::number_integer:
        appendInt(out, v.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        appendInt(out, v.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        appendFloat(out, v);
        return;
    case Json::value_t::string:
        appendText(out, v.get_ref<const std::string &>(), indent);
        return;
    case Json::value_t::binary: {
        const auto &bytes = v.get_binary();
        if (bytes.empty()) {
            out += "[]"sv;
            return;
        }
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) newLine(out, indent);
            out += "- "sv;
            appendInt(out, unsigned(bytes[i]));
        }
        return;
    }
    case Json::value_t::array: {
        if (v.empty()) {
            out += "[]"sv;
            return;
        }
        bool first = true;
        for (const Json &e : v) {
            if (!first) newLine(out, indent);
            first = false;
            // The item follows the dash on the same line while its indentation grows by two, so
            // the later keys of a map line up with its first one: {"a":1,"b":2} in a top-level
            // list gives "- a: 1", then "  b: 2".
            out += "- "sv;
            appendValue(out, e, indent + 2, depth + 1);
        }
        return;
    }
    case Json::value_t::object: {
        if (v.empty()) {
            out += "{}"sv;
            return;
        }
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) newLine(out, indent);
            first = false;
            appendKey(out, it.key());
            const Json &value = it.value();
            // A filled map or list cannot start on its key's line in block form, so it moves to
            // the next line, two blanks deeper. Empty ones are written as {} or [] and stay beside
            // the key, as scalars do.
            if (isNonEmptyContainer(value)) {
                out += ':';
                newLine(out, indent + 2);
            } else {
                out += ": "sv;
            }
            appendValue(out, value, indent + 2, depth + 1);
        }
        return;
    }
    }
}

}  // namespace

const Yaml &Yaml::instance() {
    static const Yaml yaml;
    return yaml;
}

Result<void> Yaml::encodeTo(const Json &value, std::string &out) const {
    pelko::yaml::StringSink sink(out);
    // The sink starts at the end of what out already holds, so this is the length to return to on
    // failure.
    const size_t before = sink.size();
    try {
        appendValue(sink, value, 0, 0);
    } catch (const TooDeep &) {
        sink.cut(before);
        // cut() only moves the sink's write position; without finish() the string would keep the
        // partial text and the unwritten room.
        sink.finish();
        return Result<void>::error(tooDeepMessage());
    }
    sink += '\n';
    sink.finish();
    return Result<void>::success();
}

Result<QByteArray> Yaml::encodeUtf8(const Json &value) const {
    QByteArray bytes;
    pelko::yaml::ByteSink out(bytes);
    try {
        appendValue(out, value, 0, 0);
    } catch (const TooDeep &) {
        // No cutting back is needed here: the half-written buffer is local and is dropped with the
        // error.
        return Result<QByteArray>::error(tooDeepMessage());
    }
    out += '\n';
    out.finish();
    return Result<QByteArray>::success(std::move(bytes));
}

Result<QString> Yaml::encode(const Json &value) const {
    std::string out;
    if (auto written = encodeTo(value, out); !written) return Result<QString>::error(written.message);
    return Result<QString>::success(QString::fromStdString(out));
}
