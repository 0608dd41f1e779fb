#pragma once

// Scalar forms of the YAML writer: quoting, escaping, literal block headers
// and the test for keys that a reader would not take as plain text.

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace pelko::yaml {

// The writer's output: a std::string or the QByteArray the client hands to
// the engine, written through a pointer into room made ahead. Appending to
// either buffer piece by piece checks and moves its size and terminator on
// every piece, most of them a few bytes long, which cost as much as the
// writing itself. The room doubles; the buffer's own growth keeps the text in
// place where it can (QByteArray reallocates, so a large buffer is remapped,
// not copied). finish() cuts the buffer to what was written; until it is
// called the buffer's tail holds unwritten room.
template <class Buffer>
class Sink {
public:
    explicit Sink(Buffer &buffer) : _buffer(buffer), _used(size_t(buffer.size())) {}
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;

    Sink &operator+=(char c) {
        room(1);
        _data[_used++] = c;
        return *this;
    }
    Sink &operator+=(std::string_view text) {
        append(text);
        return *this;
    }
    void append(std::string_view text) {
        room(text.size());
        std::memcpy(_data + _used, text.data(), text.size());
        _used += text.size();
    }
    void append(const char *first, const char *last) { append(std::string_view(first, size_t(last - first))); }
    void append(size_t count, char c) {
        room(count);
        std::memset(_data + _used, c, count);
        _used += count;
    }

    [[nodiscard]] size_t size() const { return _used; }
    // Drops what was written after `size`.
    void cut(size_t size) { _used = std::min(_used, size); }
    void finish() { _buffer.resize(decltype(_buffer.size())(_used)); }

private:
    void room(size_t more) {
        const size_t needed = _used + more;
        if (needed <= _room) return;
        _room = std::max({needed, 2 * _room, size_t(256)});
        _buffer.resize(decltype(_buffer.size())(_room));
        _data = _buffer.data();
    }

    Buffer &_buffer;
    size_t _used;
    size_t _room = 0;
    char *_data = nullptr;
};

using ByteSink = Sink<QByteArray>;
using StringSink = Sink<std::string>;

// Appends text in double quotes. Backslash and double quote are escaped, and
// so is every character a reader would drop, fold or change: control
// characters, line breaks, DEL, NEL, the two Unicode separators, the byte
// order mark and the two non-characters U+FFFE and U+FFFF.
// `Out` is ByteSink or StringSink.
template <class Out>
void appendQuoted(Out &out, std::string_view text);

// Whether text holds a character that only a double-quoted scalar can carry.
[[nodiscard]] bool needsEscape(std::string_view text);

// Whether a key must be quoted because the plain form would be read as a
// number, a date, a boolean, null, an alias, a tag, a merge key or structure.
[[nodiscard]] bool keyNeedsQuotes(std::string_view key);

}  // namespace pelko::yaml
