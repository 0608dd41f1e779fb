#include "common/json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace pelko::json {

JsonError::JsonError(const QString &message) : std::runtime_error(message.toStdString()) {}

qint64 Number::toInt() const {
    if (const auto *i = std::get_if<qint64>(&_value)) return *i;
    const double d = std::trunc(std::get<double>(_value));
    if (!std::isfinite(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return qint64(d);
}

double Number::toDouble() const {
    if (const auto *i = std::get_if<qint64>(&_value)) return double(*i);
    return std::get<double>(_value);
}

QString Number::toString() const {
    if (const auto *i = std::get_if<qint64>(&_value)) return QString::number(*i);
    return QString::number(std::get<double>(_value), 'g', 17);
}

bool operator==(const Number &a, const Number &b) {
    if (a.isInteger() && b.isInteger()) return a.toInt() == b.toInt();
    return a.toDouble() == b.toDouble();
}

size_t qHash(const Number &n, size_t seed) {
    const double d = n.toDouble();
    if (n.isInteger() || (std::trunc(d) == d && std::abs(d) < 9.0e18))
        return ::qHash(n.isInteger() ? n.toInt() : qint64(d), seed);
    return ::qHash(d, seed);
}

QString kindName(const Json &value) {
    switch (value.type()) {
    case Json::value_t::null:
        return u"null"_s;
    case Json::value_t::boolean:
        return u"boolean"_s;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return u"integer"_s;
    case Json::value_t::number_float:
        return u"real"_s;
    case Json::value_t::string:
        return u"string"_s;
    case Json::value_t::array:
        return u"array"_s;
    case Json::value_t::object:
        return u"object"_s;
    default:
        return u"binary"_s;
    }
}

namespace {
[[noreturn]] void failKind(const Json &j, const char *expected) {
    throw JsonError(u"type error: expected "_s + QString::fromLatin1(expected) + u", got "_s + kindName(j));
}
}  // namespace

void requireKind(const Json &j, Json::value_t kind, const char *expected) {
    if (j.type() != kind) failKind(j, expected);
}

bool nestsDeeperThan(std::string_view utf8, int limit) {
    int depth = 0;
    bool inText = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (inText) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inText = false;
            continue;
        }
        switch (c) {
        case '"':
            inText = true;
            break;
        case '[':
        case '{':
            if (++depth > limit) return true;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

namespace {
QString tooDeep() { return u"nesting deeper than "_s + QString::number(maxNestingDepth) + u" levels"_s; }

// Builds the document from the parser's events. The library's own builder
// adds each key to its map as it comes: a map keeps its entries in a list
// whose keys are constant, so each growth of that list copies every value
// read so far in it, and each key is looked for among all before it: the
// engine's answer with one map of ten thousand proxies spent most of its
// parse on the two.
// Here a map's entries gather in a list of their own and become the map once
// it is closed, in one allocation, duplicates found through an index; the
// document is the same (a repeated key keeps its first place and its last
// value).
class DocumentBuilder {
public:
    explicit DocumentBuilder(int depthLimit = maxNestingDepth) : _depthLimit(size_t(std::max(depthLimit, 0))) {}
    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string &) { return put(Json(v)); }
    bool string(std::string &v) { return put(Json(std::move(v))); }
    bool binary(Json::binary_t &v) { return put(Json(std::move(v))); }
    bool start_object(std::size_t) { return enter(true); }
    bool key(std::string &k) {
        top().key = std::move(k);
        return true;
    }
    bool end_object() {
        Json object = mapOf(top().entries);
        --_depth;
        return put(std::move(object));
    }
    bool start_array(std::size_t) { return enter(false); }
    bool end_array() {
        Json array(Json::value_t::array);
        array.get_ref<Json::array_t &>() = std::move(top().items);
        --_depth;
        return put(std::move(array));
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e) {
        _error = QString::fromUtf8(e.what());
        return false;
    }

    Json result;
    [[nodiscard]] const QString &error() const { return _error; }
    [[nodiscard]] bool tooDeep() const { return _tooDeep; }

private:
    using Entries = std::vector<std::pair<std::string, Json>>;
    struct Open {
        bool isMap = false;
        std::string key;
        Entries entries;
        std::vector<Json> items;
    };

    // Up to this many keys a duplicate is looked for among the keys before it.
    static constexpr size_t kKeysWithoutIndex = 16;
    // A map's first list of entries has room for this many: a reply's few
    // keys then gather without the list growing under them.
    static constexpr size_t kFirstEntries = 8;

    // The bound is kept as the parser descends: a separate pass over the text
    // cost every engine line a second scan. A level keeps its lists when it
    // closes, emptied, for the next map or list at its depth: a list of ten
    // thousand small maps gathers them all in one buffer instead of growing
    // one for each.
    bool enter(bool isMap) {
        if (_depth >= _depthLimit) {
            _tooDeep = true;
            return false;
        }
        if (_depth == _open.size()) _open.emplace_back();
        Open &level = _open[_depth++];
        level.isMap = isMap;
        level.entries.clear();
        level.items.clear();
        if (isMap && level.entries.capacity() == 0) level.entries.reserve(kFirstEntries);
        return true;
    }
    Open &top() { return _open[_depth - 1]; }

    bool put(Json value) {
        if (_depth == 0) {
            result = std::move(value);
            return true;
        }
        Open &into = top();
        if (into.isMap) into.entries.emplace_back(std::move(into.key), std::move(value));
        else into.items.push_back(std::move(value));
        return true;
    }

    static Json mapOf(Entries &entries) {
        Json object(Json::value_t::object);
        Json::object_t &map = object.get_ref<Json::object_t &>();
        map.reserve(entries.size());
        const bool indexed = entries.size() > kKeysWithoutIndex;
        std::unordered_map<std::string_view, size_t> placeOf;
        if (indexed) placeOf.reserve(entries.size());
        for (auto &[key, value] : entries) {
            auto same = map.end();
            if (indexed) {
                if (const auto found = placeOf.find(key); found != placeOf.end())
                    same = map.begin() + std::ptrdiff_t(found->second);
            } else {
                same = std::find_if(map.begin(), map.end(), [&key](const auto &entry) { return entry.first == key; });
            }
            if (same != map.end()) {
                same->second = std::move(value);
                continue;
            }
            map.emplace_back(std::move(key), std::move(value));
            // The map has all its room: the key stays where it is.
            if (indexed) placeOf.emplace(map.back().first, map.size() - 1);
        }
        return object;
    }

    // The levels open now are the first `_depth`; those after them are kept
    // for their lists.
    std::vector<Open> _open;
    size_t _depthLimit;
    size_t _depth = 0;
    QString _error;
    bool _tooDeep = false;
};
}  // namespace

ParseOutcome parse(std::string_view utf8) { return parseNested(utf8, 0); }

ParseOutcome parseNested(std::string_view utf8, int levelsAbove) {
    DocumentBuilder builder(maxNestingDepth - levelsAbove);
    try {
        if (!Json::sax_parse(utf8, &builder)) return {std::nullopt, builder.tooDeep() ? tooDeep() : builder.error()};
    } catch (const std::exception &e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
    return {std::move(builder.result), {}};
}

ParseOutcome parse(const QByteArray &utf8) { return parse(std::string_view(utf8.constData(), size_t(utf8.size()))); }

ParseOutcome parse(const QString &text) { return parse(text.toUtf8()); }

template <class J>
J parseOrDiscarded(std::string_view utf8) {
    if (nestsDeeperThan(utf8)) return J(J::value_t::discarded);
    return J::parse(utf8, nullptr, false);
}
template Json parseOrDiscarded<Json>(std::string_view);
template nlohmann::json parseOrDiscarded<nlohmann::json>(std::string_view);

QByteArray dump(const Json &value) {
    // Invalid UTF-8 inside a text is replaced rather than thrown: a log or wire
    // body must never take the event loop down.
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString dumpText(const Json &value) { return QString::fromUtf8(dump(value)); }

QByteArray dumpPretty(const Json &value, int indent) {
    const std::string s = value.dump(indent, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

void read(const Json &j, QString &out) {
    if (!j.is_string()) failKind(j, "string");
    const auto &s = j.get_ref<const std::string &>();
    out = QString::fromUtf8(s.data(), qsizetype(s.size()));
}

void read(const Json &j, QByteArray &out) {
    if (!j.is_string()) failKind(j, "string");
    const auto &s = j.get_ref<const std::string &>();
    out = QByteArray(s.data(), qsizetype(s.size()));
}

void read(const Json &j, bool &out) {
    if (!j.is_boolean()) failKind(j, "boolean");
    out = j.get<bool>();
}

void read(const Json &j, Number &out) {
    switch (j.type()) {
    case Json::value_t::number_integer:
        out = Number(j.get<qint64>());
        return;
    case Json::value_t::number_unsigned: {
        const auto u = j.get<quint64>();
        out = u > quint64(std::numeric_limits<qint64>::max()) ? Number(double(u)) : Number(qint64(u));
        return;
    }
    case Json::value_t::number_float:
        out = Number(j.get<double>());
        return;
    default:
        failKind(j, "number");
    }
}

void read(const Json &j, qint64 &out) {
    Number n;
    read(j, n);
    out = n.toInt();
}

void read(const Json &j, int &out) {
    qint64 v = 0;
    read(j, v);
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        throw JsonError(u"range error: "_s + QString::number(v) + u" does not fit a 32-bit integer"_s);
    out = int(v);
}

void read(const Json &j, double &out) {
    Number n;
    read(j, n);
    out = n.toDouble();
}

void read(const Json &j, QDateTime &out) {
    QString text;
    read(j, text);
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) throw JsonError(u"format error: invalid date-time "_s + text);
    out = t;
}

void read(const Json &j, Json &out) { out = j; }

QString describeException(const std::exception &e) { return QString::fromUtf8(e.what()); }

const Json *field(const Json &object, const char *key) {
    requireKind(object, Json::value_t::object, "object");
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

void failMissing(const char *key) { throw JsonError(u"missing required key \""_s + QString::fromUtf8(key) + u"\""_s); }

}  // namespace pelko::json

namespace nlohmann {

void adl_serializer<QDateTime>::to_json(Json &j, const QDateTime &t) {
    j = t.toString(Qt::ISODateWithMs).toStdString();
}

void adl_serializer<pelko::json::Number>::to_json(Json &j, const pelko::json::Number &n) {
    if (n.isInteger()) j = n.toInt();
    else j = n.toDouble();
}

}  // namespace nlohmann
