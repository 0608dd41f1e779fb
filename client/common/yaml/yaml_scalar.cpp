#include "common/yaml/yaml_scalar.h"

#include <array>
#include <cstdint>

namespace pelko::yaml {

namespace {

// Length of the escape-worthy character that starts at text[i], 0 when the
// byte there can be written as it is.
size_t escapeLength(std::string_view text, size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20) return b == '\t' ? 0 : 1;
    if (b == 0x7F) return 1;
    if (b < 0x80) return 0;
    const auto at = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0; };
    if (b == 0xC2 && at(i + 1) >= 0x80 && at(i + 1) <= 0x9F) return 2;  // C1 controls, NEL among them
    if (b == 0xE2 && at(i + 1) == 0x80 && (at(i + 2) == 0xA8 || at(i + 2) == 0xA9)) return 3;  // LS, PS
    if (b == 0xEF && at(i + 1) == 0xBB && at(i + 2) == 0xBF) return 3;                         // BOM
    if (b == 0xEF && at(i + 1) == 0xBF && (at(i + 2) == 0xBE || at(i + 2) == 0xBF)) return 3;  // U+FFFE/F
    return 0;
}

void appendHexByte(std::string &out, unsigned v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[(v >> 4) & 0xF];
    out += digits[v & 0xF];
}

void appendEscape(std::string &out, std::string_view seq) {
    const auto b = static_cast<unsigned char>(seq[0]);
    if (seq.size() == 1) {
        switch (b) {
        case '\0':
            out += "\\0";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        default:
            appendHexByte(out, b);
            return;
        }
    }
    const auto b1 = static_cast<unsigned char>(seq[1]);
    if (seq.size() == 2) {
        // U+0080..U+009F, NEL among them: "\N" would do for NEL, but some
        // readers turn it into a lone byte that is not UTF-8.
        appendHexByte(out, b1);
        return;
    }
    const auto b2 = static_cast<unsigned char>(seq[2]);
    if (b == 0xE2) out += b2 == 0xA8 ? "\\L" : "\\P";
    else if (b1 == 0xBB) out += "\\uFEFF";
    else out += b2 == 0xBE ? "\\uFFFE" : "\\uFFFF";
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Words a reader resolves to a boolean, null or a special float rather
// than a text, across both schema versions engines read.
bool isReservedWord(std::string_view k) {
    static constexpr std::array<std::string_view, 44> words{
        "true",  "True",  "TRUE",  "false", "False", "FALSE", "null", "Null", "NULL", "~",    "yes",
        "Yes",   "YES",   "no",    "No",    "NO",    "on",    "On",   "ON",   "off",  "Off",  "OFF",
        "y",     "Y",     "n",     "N",     "?",     ":",     "-",    "<<",   ".inf", ".Inf", ".INF",
        "+.inf", "+.Inf", "+.INF", "-.inf", "-.Inf", "-.INF", ".nan", ".NaN", ".NAN", "=",    "---"};
    if (k.size() > 6) return false;
    for (auto w : words)
        if (w == k) return true;
    return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Integers in any base, floats with exponents, sexagesimal numbers and dates
// all start with a digit (or a sign or point before one) and use only these
// characters; a key of that shape is quoted even if no schema would resolve
// it, which costs nothing.
bool looksNumeric(std::string_view k) {
    const char c0 = k[0];
    const bool start =
        isDigit(c0) || ((c0 == '+' || c0 == '-' || c0 == '.') && k.size() > 1 && (isDigit(k[1]) || k[1] == '.'));
    if (!start) return false;
    for (char c : k) {
        const bool ok = isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X' ||
                        c == 'o' || c == 'O' || c == '_' || c == '.' || c == ':' || c == '+' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool needsEscape(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\n' && escapeLength(text, i) != 0) return true;
    return false;
}

void appendQuoted(std::string &out, std::string_view text) {
    out += '"';
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        size_t len = (c == '\\' || c == '"') ? 1 : escapeLength(text, i);
        if (len == 0) {
            ++i;
            continue;
        }
        out.append(text.substr(run, i - run));
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else appendEscape(out, text.substr(i, len));
        i += len;
        run = i;
    }
    out.append(text.substr(run));
    out += '"';
}

bool keyNeedsQuotes(std::string_view k) {
    if (k.empty()) return true;
    if (isReservedWord(k)) return true;
    const char first = k.front();
    if (isBlank(first) || isBlank(k.back())) return true;
    switch (first) {
    case '{':
    case '}':
    case '[':
    case ']':
    case '>':
    case ',':
    case '&':
    case '*':
    case '#':
    case '|':
    case '@':
    case '%':
    case '!':
    case '\'':
    case '"':
    case '`':
        return true;
    default:
        break;
    }
    if ((first == '-' || first == '?' || first == ':') && k.size() > 1 && isBlank(k[1])) return true;
    if (k.starts_with("---") || k.starts_with("...")) return true;
    if (looksNumeric(k)) return true;
    if (k.back() == ':') return true;
    for (size_t i = 0; i < k.size(); ++i) {
        const char c = k[i];
        if (c == '\n' || c == '\r') return true;
        if (c == ':' && i + 1 < k.size() && isBlank(k[i + 1])) return true;
        if (c == '#' && i > 0 && isBlank(k[i - 1])) return true;
        if (escapeLength(k, i) != 0) return true;
    }
    return false;
}

}  // namespace pelko::yaml
