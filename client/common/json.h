#pragma once

// The one JSON vocabulary of the client. Every wire body, record form and engine
// configuration is an ordered_json so that key order is what the writer chose.
// nlohmann learns QString, QByteArray, std::optional and the Qt containers here;
// readers are strict: a value of the wrong kind is an error, never a guess.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <variant>

using Json = nlohmann::ordered_json;

namespace pelko::json {

// A read that does not fit the expected shape. Thrown only inside readers and
// turned into an outcome at the boundary (decode<T>, parse).
class JsonError : public std::runtime_error {
public:
    explicit JsonError(const QString &message);
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

// A JSON number that remembers whether it was written as an integer, for the
// fields that carry "integer or real, not converted".
class Number {
public:
    Number() = default;
    Number(qint64 v) : _value(v) {}       // NOLINT(google-explicit-constructor)
    Number(int v) : _value(qint64(v)) {}  // NOLINT(google-explicit-constructor)
    Number(double v) : _value(v) {}       // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool isInteger() const { return std::holds_alternative<qint64>(_value); }
    [[nodiscard]] qint64 toInt() const;  // truncated toward zero
    [[nodiscard]] double toDouble() const;
    [[nodiscard]] QString toString() const;

    // 1 and 1.0 are equal, as numbers are.
    friend bool operator==(const Number &a, const Number &b);

private:
    std::variant<qint64, double> _value{qint64(0)};
};
size_t qHash(const Number &n, size_t seed = 0);

// The JSON kind as a short word for messages: "string", "number", "object", ...
QString kindName(const Json &value);

// The deepest nesting of arrays and objects the client reads. Real
// configurations and wire bodies stay below twenty levels; what lies deeper is
// refused as it is read, before a value that deep exists, because copying,
// comparing, dumping or writing a value recurses once per level and would
// exhaust the stack.
inline constexpr int maxNestingDepth = 128;

// True when arrays and objects in the text nest deeper than `limit`; brackets
// inside texts do not count. Text that is no JSON gives no promise either way
// (the decoder refuses it).
bool nestsDeeperThan(std::string_view utf8, int limit = maxNestingDepth);

// Text <-> JSON. parse() never throws; the error text is the decoder's, or
// says the nesting is deeper than maxNestingDepth.
struct ParseOutcome {
    std::optional<Json> value;
    QString error;
};
ParseOutcome parse(std::string_view utf8);
// A value that sits `levelsAbove` levels deep inside a document read in parts:
// the bound counts those levels, so the part reads as it would in the whole.
ParseOutcome parseNested(std::string_view utf8, int levelsAbove);
ParseOutcome parse(const QByteArray &utf8);
ParseOutcome parse(const QString &text);

// For readers that only test the kind of what came back: a discarded value
// (is_discarded()) for text that is no JSON or nests deeper than
// maxNestingDepth, as nlohmann's parse(text, nullptr, false) gives for the
// first. Every text from outside goes through parse() or this.
template <class J = Json>
J parseOrDiscarded(std::string_view utf8);
template <class J = Json>
J parseOrDiscarded(const QByteArray &utf8) {
    return parseOrDiscarded<J>(std::string_view(utf8.constData(), size_t(utf8.size())));
}
extern template Json parseOrDiscarded<Json>(std::string_view);
extern template nlohmann::json parseOrDiscarded<nlohmann::json>(std::string_view);
QByteArray dump(const Json &value);   // compact UTF-8
QString dumpText(const Json &value);  // compact, as QString
QByteArray dumpPretty(const Json &value, int indent = 2);

// Strict readers, used by the record mechanism and by hand-written readers.
// Each throws JsonError when the value has the wrong kind.
void read(const Json &j, QString &out);
void read(const Json &j, QByteArray &out);  // a UTF-8 string
void read(const Json &j, bool &out);
void read(const Json &j, qint64 &out);  // integer or real, truncated toward zero
void read(const Json &j, int &out);
void read(const Json &j, double &out);  // integer or real
void read(const Json &j, Number &out);
void read(const Json &j, QDateTime &out);  // ISO 8601 text
void read(const Json &j, Json &out);       // any value, taken as is

// Enumerations read by their JSON names; defined in common/enum_meta.h.
template <class E>
requires std::is_enum_v<E>
void read(const Json &j, E &out);

template <class T>
concept HasReadJson = requires(T &t, const Json &j) {
    t.readJson(j);
};

template <HasReadJson T>
void read(const Json &j, T &out) {
    out.readJson(j);
}

template <class T>
void read(const Json &j, std::optional<T> &out) {
    if (j.is_null()) {
        out.reset();
        return;
    }
    T v{};
    read(j, v);
    out = std::move(v);
}

void requireKind(const Json &j, Json::value_t kind, const char *expected);

template <class T>
void read(const Json &j, QList<T> &out) {
    requireKind(j, Json::value_t::array, "array");
    QList<T> list;
    list.reserve(qsizetype(j.size()));
    for (const auto &e : j) {
        T v{};
        read(e, v);
        list.push_back(std::move(v));
    }
    out = std::move(list);
}

template <class T>
void read(const Json &j, QMap<QString, T> &out) {
    requireKind(j, Json::value_t::object, "object");
    QMap<QString, T> map;
    for (auto it = j.begin(); it != j.end(); ++it) {
        T v{};
        read(it.value(), v);
        map.insert(QString::fromStdString(it.key()), std::move(v));
    }
    out = std::move(map);
}

// Reads j as T and turns every failure into an error text.
template <class T>
struct Decoded {
    std::optional<T> value;
    QString error;
};
QString describeException(const std::exception &e);
template <class T>
Decoded<T> decode(const Json &j) {
    try {
        T v{};
        read(j, v);
        return {std::move(v), {}};
    } catch (const std::exception &e) {
        return {std::nullopt, describeException(e)};
    }
}

// Field access for object readers: absent and null read alike.
const Json *field(const Json &object, const char *key);  // nullptr when absent or null
[[noreturn]] void failMissing(const char *key);

}  // namespace pelko::json

// nlohmann conversions for Qt types, so Json j = QString(...) and
// j.get<QList<QString>>() work; reading goes through the strict readers above.
namespace nlohmann {

template <>
struct adl_serializer<QString> {
    static void to_json(Json &j, const QString &s) { j = s.toStdString(); }
    static void from_json(const Json &j, QString &s) { pelko::json::read(j, s); }
};

template <>
struct adl_serializer<QByteArray> {
    static void to_json(Json &j, const QByteArray &b) { j = b.toStdString(); }
    static void from_json(const Json &j, QByteArray &b) { pelko::json::read(j, b); }
};

template <>
struct adl_serializer<QDateTime> {
    static void to_json(Json &j, const QDateTime &t);
    static void from_json(const Json &j, QDateTime &t) { pelko::json::read(j, t); }
};

template <>
struct adl_serializer<pelko::json::Number> {
    static void to_json(Json &j, const pelko::json::Number &n);
    static void from_json(const Json &j, pelko::json::Number &n) { pelko::json::read(j, n); }
};

template <class T>
struct adl_serializer<std::optional<T>> {
    static void to_json(Json &j, const std::optional<T> &v) {
        if (v) j = *v;
        else j = nullptr;
    }
    static void from_json(const Json &j, std::optional<T> &v) { pelko::json::read(j, v); }
};

template <class T>
struct adl_serializer<QList<T>> {
    static void to_json(Json &j, const QList<T> &list) {
        j = Json::array();
        for (const auto &e : list) j.push_back(e);
    }
    static void from_json(const Json &j, QList<T> &list) { pelko::json::read(j, list); }
};

template <class T>
struct adl_serializer<QMap<QString, T>> {
    static void to_json(Json &j, const QMap<QString, T> &map) {
        j = Json::object();
        for (auto it = map.begin(); it != map.end(); ++it) j[it.key().toStdString()] = it.value();
    }
    static void from_json(const Json &j, QMap<QString, T> &map) { pelko::json::read(j, map); }
};

// QSet and QHash have no stable order; they are written in their iteration
// order and should not be used where the written order is observable.
template <class T>
struct adl_serializer<QSet<T>> {
    static void to_json(Json &j, const QSet<T> &set) {
        j = Json::array();
        for (const auto &e : set) j.push_back(e);
    }
    static void from_json(const Json &j, QSet<T> &set) {
        QList<T> list;
        pelko::json::read(j, list);
        set = QSet<T>(list.begin(), list.end());
    }
};

template <class T>
struct adl_serializer<QHash<QString, T>> {
    static void to_json(Json &j, const QHash<QString, T> &map) {
        j = Json::object();
        for (auto it = map.begin(); it != map.end(); ++it) j[it.key().toStdString()] = it.value();
    }
    static void from_json(const Json &j, QHash<QString, T> &map) {
        QMap<QString, T> m;
        pelko::json::read(j, m);
        map.clear();
        for (auto it = m.begin(); it != m.end(); ++it) map.insert(it.key(), it.value());
    }
};

}  // namespace nlohmann
