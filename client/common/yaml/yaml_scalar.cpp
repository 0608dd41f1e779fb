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

// What the quoting loop must look at more closely: most texts are printable
// ASCII and are copied in one piece without a call per byte.
enum class ByteKind : std::uint8_t { plain, quoteMark, maybeEscaped };

constexpr std::array<ByteKind, 256> makeByteKinds() {
    std::array<ByteKind, 256> kinds{};
    for (unsigned b = 0; b < 0x20; ++b) kinds[b] = b == '\t' ? ByteKind::plain : ByteKind::maybeEscaped;
    kinds[0x7F] = ByteKind::maybeEscaped;
    kinds['"'] = ByteKind::quoteMark;
    kinds['\\'] = ByteKind::quoteMark;
    // The lead bytes of the escaped characters above U+007F.
    kinds[0xC2] = ByteKind::maybeEscaped;
    kinds[0xE2] = ByteKind::maybeEscaped;
    kinds[0xEF] = ByteKind::maybeEscaped;
    return kinds;
}
constexpr std::array<ByteKind, 256> byteKinds = makeByteKinds();

template <class Out>
void appendHexByte(Out &out, unsigned v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[(v >> 4) & 0xF];
    out += digits[v & 0xF];
}

template <class Out>
void appendEscape(Out &out, std::string_view seq) {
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
constexpr std::array<std::string_view, 44> reservedWords{
    "true",  "True",  "TRUE",  "false", "False", "FALSE", "null", "Null", "NULL", "~",    "yes",
    "Yes",   "YES",   "no",    "No",    "NO",    "on",    "On",   "ON",   "off",  "Off",  "OFF",
    "y",     "Y",     "n",     "N",     "?",     ":",     "-",    "<<",   ".inf", ".Inf", ".INF",
    "+.inf", "+.Inf", "+.INF", "-.inf", "-.Inf", "-.INF", ".nan", ".NaN", ".NAN", "=",    "---"};

// The first bytes of the reserved words: a key that starts otherwise is none.
constexpr std::array<bool, 256> makeReservedStarts() {
    std::array<bool, 256> starts{};
    for (const std::string_view w : reservedWords) starts[static_cast<unsigned char>(w.front())] = true;
    return starts;
}
constexpr std::array<bool, 256> reservedStarts = makeReservedStarts();

bool isReservedWord(std::string_view k) {
    if (k.empty() || k.size() > 6 || !reservedStarts[static_cast<unsigned char>(k.front())]) return false;
    // Byte by byte: the words are too short for a library compare to pay.
    const auto same = [k](std::string_view w) {
        if (w.size() != k.size()) return false;
        for (size_t i = 0; i < w.size(); ++i)
            if (w[i] != k[i]) return false;
        return true;
    };
    return std::any_of(reservedWords.begin(), reservedWords.end(), same);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A letter followed by letters, digits, dashes and underscores: the shape of
// nearly every key an engine configuration has. No number, date, indicator or
// structure starts with a letter or holds none of ": #", so such a key is
// misread only when it is one of the reserved words.
bool isPlainWord(std::string_view k) {
    if (k.empty() || !isAsciiLetter(k.front())) return false;
    for (const char c : k)
        if (!isAsciiLetter(c) && !isDigit(c) && c != '-' && c != '_') return false;
    return true;
}

// A cursor over a key, for the number and date shapes below.
struct Cursor {
    std::string_view s;
    size_t i = 0;

    [[nodiscard]] bool done() const { return i == s.size(); }
    [[nodiscard]] char peek() const { return done() ? '\0' : s[i]; }
    bool eat(char c) {
        if (peek() != c) return false;
        ++i;
        return true;
    }
    bool eatAny(std::string_view set) {
        if (done() || set.find(s[i]) == std::string_view::npos) return false;
        ++i;
        return true;
    }
    // Digits, with '_' among them when allowed; gives the number of digits.
    size_t digits(bool underscores) {
        size_t n = 0;
        for (; !done() && (isDigit(s[i]) || (underscores && s[i] == '_')); ++i)
            if (isDigit(s[i])) ++n;
        return n;
    }
};

bool isBaseDigit(char c, char base) {
    switch (base) {
    case 'b':
        return c == '0' || c == '1';
    case 'o':
        return c >= '0' && c <= '7';
    default:
        return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
}

// What the readers engines use resolve to an integer or a float: YAML 1.2
// numbers, and YAML 1.1's underscores, 0b/0o/0x prefixes and base-60 forms
// (12:30). An IPv4 address, a port range or an IPv6 address is none of these
// and stays plain.
bool isNumber(std::string_view k) {
    Cursor c{k};
    c.eatAny("+-");
    if (c.done()) return false;
    const char first = c.peek();
    if (first == '0' && c.i + 1 < k.size()) {
        const char base = char(k[c.i + 1] | 0x20);  // lower case
        if (base == 'x' || base == 'o' || base == 'b') {
            Cursor p{k, c.i + 2};
            size_t n = 0;
            for (; !p.done() && (isBaseDigit(p.peek(), base) || p.peek() == '_'); ++p.i)
                if (p.peek() != '_') ++n;
            if (n > 0 && p.done()) return true;
        }
    }
    if (!isDigit(first) && first != '.') return false;
    const size_t whole = c.digits(true);
    if (whole > 0 && c.peek() == ':') {
        // Base 60: every group after the first is one or two digits below 60.
        while (c.eat(':')) {
            const size_t at = c.i;
            const size_t n = c.digits(false);
            if (n == 0 || n > 2 || (n == 2 && k[at] > '5')) return false;
        }
        if (c.eat('.')) c.digits(true);
        return c.done() && (first != '0' || k.find('.') != std::string_view::npos);
    }
    size_t fraction = 0;
    if (c.eat('.')) fraction = c.digits(true);
    if (whole + fraction == 0) return false;
    if (c.eatAny("eE")) {
        c.eatAny("+-");
        if (c.digits(false) == 0) return false;
    }
    return c.done();
}

// A YAML 1.1 date or time stamp (2024-01-01, 2024-1-1T10:00:00Z, ...): four
// digits, a month and a day of one or two digits, then nothing or the time.
bool isTimestamp(std::string_view k) {
    Cursor c{k};
    if (c.digits(false) != 4 || c.i != 4 || !c.eat('-')) return false;
    size_t n = c.digits(false);
    if (n == 0 || n > 2 || !c.eat('-')) return false;
    n = c.digits(false);
    if (n == 0 || n > 2) return false;
    return c.done() || c.eatAny("Tt \t");
}

}  // namespace

bool needsEscape(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const ByteKind kind = byteKinds[static_cast<unsigned char>(text[i])];
        if (kind == ByteKind::plain || kind == ByteKind::quoteMark || text[i] == '\n') continue;
        if (escapeLength(text, i) != 0) return true;
    }
    return false;
}

template <class Out>
void appendQuoted(Out &out, std::string_view text) {
    out += '"';
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const ByteKind kind = byteKinds[static_cast<unsigned char>(c)];
        if (kind == ByteKind::plain) {
            ++i;
            continue;
        }
        const size_t len = kind == ByteKind::quoteMark ? 1 : escapeLength(text, i);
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

template void appendQuoted<StringSink>(StringSink &, std::string_view);
template void appendQuoted<ByteSink>(ByteSink &, std::string_view);

bool keyNeedsQuotes(std::string_view k) {
    if (isPlainWord(k)) return isReservedWord(k);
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
    // A document marker, at the left margin where top-level keys stand.
    if ((k.starts_with("---") || k.starts_with("...")) && (k.size() == 3 || isBlank(k[3]))) return true;
    if (isNumber(k) || isTimestamp(k)) return true;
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
