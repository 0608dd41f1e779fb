#pragma once

// Scalar forms of the YAML writer: quoting, escaping, literal block headers
// and the test for keys that a reader would not take as plain text.

#include <QByteArray>

#include <algorithm>
#include <string>
#include <string_view>

namespace pelko::yaml {

// A QByteArray as the writer's output. It grows in place (realloc, so a large
// buffer is remapped, not copied), where a std::string copies itself at every
// doubling and its text is then copied once more into the QByteArray the
// caller wants: about three times the text at the peak instead of once.
// QByteArray grows in place only through reserve: appending a piece of text
// that does not fit makes a new buffer and copies the old one into it, every
// page of it fresh. So the sink makes its room itself, doubling.
class ByteSink {
public:
    explicit ByteSink(QByteArray &bytes) : _bytes(bytes) {}
    ByteSink &operator+=(char c) {
        room(1);
        _bytes.append(c);
        return *this;
    }
    ByteSink &operator+=(std::string_view text) {
        append(text);
        return *this;
    }
    void append(std::string_view text) {
        room(text.size());
        _bytes.append(text.data(), qsizetype(text.size()));
    }
    void append(const char *first, const char *last) { append(std::string_view(first, size_t(last - first))); }
    void append(size_t count, char c) {
        room(count);
        _bytes.append(qsizetype(count), c);
    }

private:
    void room(size_t more) {
        const qsizetype needed = _bytes.size() + qsizetype(more);
        if (needed > _bytes.capacity()) _bytes.reserve(std::max(needed, 2 * _bytes.capacity()));
    }

    QByteArray &_bytes;
};

// Appends text in double quotes. Backslash and double quote are escaped, and
// so is every character a reader would drop, fold or change: control
// characters, line breaks, DEL, NEL, the two Unicode separators, the byte
// order mark and the two non-characters U+FFFE and U+FFFF.
// `Out` is std::string or ByteSink.
template <class Out>
void appendQuoted(Out &out, std::string_view text);

// Whether text holds a character that only a double-quoted scalar can carry.
[[nodiscard]] bool needsEscape(std::string_view text);

// Whether a key must be quoted because the plain form would be read as a
// number, a date, a boolean, null, an alias, a tag, a merge key or structure.
[[nodiscard]] bool keyNeedsQuotes(std::string_view key);

}  // namespace pelko::yaml
