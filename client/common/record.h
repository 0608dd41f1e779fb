#pragma once

// The record mechanism: plain value structs that list their fields once, in an
// X-macro, and get from it their text form, hash and JSON form. Equality is
// the defaulted member-wise operator==, so it is deep and in declaration order.
//
//   struct Proxy {
//       QString name;
//       QString type;
//       std::optional<QString> now;
//
//   #define PROXY_FIELDS(F) F(name, "name", Required) F(type, "type", Required) F(now, "now", Optional)
//       PELKO_RECORD(Proxy, PROXY_FIELDS)
//       PELKO_RECORD_JSON(Proxy, PROXY_FIELDS)
//   #undef PROXY_FIELDS
//   };
//
// Field modes for reading: Required (absent or null fails), Optional (absent or
// null keeps the member's default), WriteOnly (written, never read), Skip
// (neither). Text and hash cover every listed field whatever its mode, except
// Unlisted: a member deliberately kept out of the text form, the hash and JSON
// (equality still covers it). Entries may carry more arguments after the mode
// for other users of the same list (the database rows do).
//
// A list names every member of its record exactly once, in declaration order
// (the order of the text form and JSON): a missing member, or one named twice,
// does not compile, so a new member cannot silently drop out of the text form,
// the hash or JSON while equality sees it. The order is the list's own care.

#include "common/enum_meta.h"
#include "common/json.h"
#include "common/record_listed.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <type_traits>

namespace pelko::record {

enum class FieldMode { Required, Optional, WriteOnly, Skip, Unlisted };

// ---- text form -------------------------------------------------------------

template <class T>
concept HasToString = requires(const T &t) {
    { t.toString() } -> std::same_as<QString>;
};

// The container forms are declared first so that each finds the others for
// its elements (an optional list, a list of maps): a template sees only the
// overloads declared before it.
template <class T>
QString text(const std::optional<T> &v);
template <class T>
QString text(const QList<T> &v);
template <class T>
QString text(const QMap<QString, T> &v);
QString text(const QString &v);
QString text(bool v);
QString text(double v);
QString text(const QDateTime &v);  // "2024-01-01 12:00:00.000"
QString text(const Json &v);
template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;
template <Integer T>
QString text(T v) {
    return QString::number(v);
}
template <PelkoEnum E>
QString text(E v) {
    return enumText(v);
}
template <HasToString T>
QString text(const T &v) {
    return v.toString();
}
template <class T>
QString text(const std::optional<T> &v) {
    return v ? text(*v) : QStringLiteral("null");
}
template <class T>
QString text(const QList<T> &v) {
    QString out = QStringLiteral("[");
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (i > 0) out += QStringLiteral(", ");
        out += text(v.at(i));
    }
    return out + u']';
}
template <class T>
QString text(const QMap<QString, T> &v) {
    QString out = QStringLiteral("{");
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += QStringLiteral(", ");
        first = false;
        out += it.key() + QStringLiteral(": ") + text(it.value());
    }
    return out + u'}';
}

// Builds "Name(a: 1, b: x)".
class TextBuilder {
public:
    explicit TextBuilder(const char *name) : _out(QString::fromLatin1(name) + u'(') {}
    void add(const char *field, const QString &value) {
        if (!_first) _out += QStringLiteral(", ");
        _first = false;
        _out += QLatin1StringView(field) + QStringLiteral(": ") + value;
    }
    QString finish() { return _out + u')'; }

private:
    QString _out;
    bool _first = true;
};

// ---- hash ------------------------------------------------------------------

template <class T>
concept HasRecordHash = requires(const T &t) {
    { t.recordHash(size_t(0)) } -> std::same_as<size_t>;
};

inline size_t combine(size_t seed, size_t h) { return seed ^ (h + 0x9e3779b9 + (seed << 6) + (seed >> 2)); }

template <class T>
size_t hashOf(const std::optional<T> &v, size_t seed);
template <class T>
size_t hashOf(const QList<T> &v, size_t seed);
template <class T>
size_t hashOf(const QMap<QString, T> &v, size_t seed);
size_t hashOf(const Json &v, size_t seed);
template <class T>
size_t hashOf(const T &v, size_t seed) {
    if constexpr (HasRecordHash<T>) return v.recordHash(seed);
    else if constexpr (std::is_enum_v<T>) return qHash(static_cast<int>(v), seed);
    else return qHash(v, seed);
}
template <class T>
size_t hashOf(const std::optional<T> &v, size_t seed) {
    // Present values are marked, so none and an empty value hash apart.
    return v ? combine(hashOf(*v, seed), 1) : combine(seed, 0);
}
template <class T>
size_t hashOf(const QList<T> &v, size_t seed) {
    size_t h = combine(seed, size_t(v.size()));
    for (const auto &e : v) h = combine(h, hashOf(e, 0));
    return h;
}
template <class T>
size_t hashOf(const QMap<QString, T> &v, size_t seed) {
    size_t h = combine(seed, size_t(v.size()));
    for (auto it = v.begin(); it != v.end(); ++it) h = combine(combine(h, qHash(it.key())), hashOf(it.value(), 0));
    return h;
}

// ---- JSON ------------------------------------------------------------------

template <class T>
void readField(const Json &object, const char *key, T &out, FieldMode mode) {
    if (mode == FieldMode::WriteOnly || mode == FieldMode::Skip || mode == FieldMode::Unlisted) return;
    const Json *v = json::field(object, key);
    if (v == nullptr) {
        if (mode == FieldMode::Required) json::failMissing(key);
        return;  // the member keeps its default
    }
    try {
        json::read(*v, out);
    } catch (const json::JsonError &e) {
        // Keep the innermost message readable and say where it happened.
        throw json::JsonError(QString::fromUtf8(key) + QStringLiteral(": ") + e.message());
    }
}

template <class T>
void writeField(Json &object, const char *key, const T &value, FieldMode mode) {
    if (mode == FieldMode::Skip || mode == FieldMode::Unlisted) return;
    object[key] = value;
}

}  // namespace pelko::record

// clang-format off
// Which parts a field takes part in, by its mode: the text form and hash
// (SHOWN), the JSON writer (WRITTEN) and the JSON reader (READ). Decided here
// rather than at run time, so a member that one part cannot handle is never
// compiled into it.
#define PELKO_RECORD_SHOWN_Required_(...) __VA_ARGS__
#define PELKO_RECORD_SHOWN_Optional_(...) __VA_ARGS__
#define PELKO_RECORD_SHOWN_WriteOnly_(...) __VA_ARGS__
#define PELKO_RECORD_SHOWN_Skip_(...) __VA_ARGS__
#define PELKO_RECORD_SHOWN_Unlisted_(...)
#define PELKO_RECORD_WRITTEN_Required_(...) __VA_ARGS__
#define PELKO_RECORD_WRITTEN_Optional_(...) __VA_ARGS__
#define PELKO_RECORD_WRITTEN_WriteOnly_(...) __VA_ARGS__
#define PELKO_RECORD_WRITTEN_Skip_(...)
#define PELKO_RECORD_WRITTEN_Unlisted_(...)
#define PELKO_RECORD_READ_Required_(...) __VA_ARGS__
#define PELKO_RECORD_READ_Optional_(...) __VA_ARGS__
#define PELKO_RECORD_READ_WriteOnly_(...)
#define PELKO_RECORD_READ_Skip_(...)
#define PELKO_RECORD_READ_Unlisted_(...)
#define PELKO_RECORD_TEXT_FIELD_(name, key, mode, ...) \
    PELKO_RECORD_SHOWN_##mode##_(_b.add(#name, ::pelko::record::text(name));)
#define PELKO_RECORD_HASH_FIELD_(name, key, mode, ...) \
    PELKO_RECORD_SHOWN_##mode##_(_h = ::pelko::record::combine(_h, ::pelko::record::hashOf(name, 0));)
#define PELKO_RECORD_WRITE_FIELD_(name, key, mode, ...) \
    PELKO_RECORD_WRITTEN_##mode##_(::pelko::record::writeField(_j, key, name, ::pelko::record::FieldMode::mode);)
#define PELKO_RECORD_READ_FIELD_(name, key, mode, ...) \
    PELKO_RECORD_READ_##mode##_(::pelko::record::readField(_j, key, name, ::pelko::record::FieldMode::mode);)
#define PELKO_RECORD_VISIT_FIELD_(name, key, mode, ...) PELKO_RECORD_SHOWN_##mode##_(_visit(key, name);)

// A list is an enumeration of its member names (a name listed twice does not
// compile) whose length must be the record's member count.
#define PELKO_RECORD_LIST_FIELD_(name, key, mode, ...) name,
#define PELKO_RECORD_LISTS_EVERY_MEMBER_(FIELDS, List) \
    enum class List { FIELDS(PELKO_RECORD_LIST_FIELD_) pelkoCount_ };
#define PELKO_RECORD_CHECK_LIST_(Type, List)                                          \
    static_assert(::pelko::record::detail::listsEveryMember<Type, std::size_t(List::pelkoCount_)>());

// Equality, hash, text form "Type(field: value, ...)" and a visit of the shown
// fields by key (the list models' roles, common/record_list_model.h).
#define PELKO_RECORD(Type, FIELDS)                                                    \
    PELKO_RECORD_LISTS_EVERY_MEMBER_(FIELDS, PelkoRecordFields_)                \
    bool operator==(const Type &) const = default;                                    \
    static constexpr const char *recordName = #Type;                                  \
    [[nodiscard]] QString toString() const {                                          \
        PELKO_RECORD_CHECK_LIST_(Type, PelkoRecordFields_)                            \
        ::pelko::record::TextBuilder _b(#Type);                                       \
        FIELDS(PELKO_RECORD_TEXT_FIELD_)                                              \
        return _b.finish();                                                           \
    }                                                                                 \
    [[nodiscard]] size_t recordHash(size_t _h) const {                                \
        _h = ::pelko::record::combine(_h, qHash(QLatin1StringView(#Type)));           \
        FIELDS(PELKO_RECORD_HASH_FIELD_)                                              \
        return _h;                                                                    \
    }                                                                                 \
    friend size_t qHash(const Type &v, size_t seed = 0) { return v.recordHash(seed); }  \
    /* visit(key, value) for each field the text form shows, in list order */         \
    template <class Visit>                                                            \
    void visitFields(Visit &&_visit) const {                                          \
        (void)_visit;                                                                 \
        FIELDS(PELKO_RECORD_VISIT_FIELD_)                                             \
    }

// JSON writer: every field under its key, absent values as null.
#define PELKO_RECORD_TO_JSON(Type, FIELDS)                                            \
    PELKO_RECORD_LISTS_EVERY_MEMBER_(FIELDS, PelkoJsonWriteFields_)             \
    [[nodiscard]] Json toJson() const {                                               \
        PELKO_RECORD_CHECK_LIST_(Type, PelkoJsonWriteFields_)                         \
        Json _j = Json::object();                                                     \
        FIELDS(PELKO_RECORD_WRITE_FIELD_)                                             \
        return _j;                                                                    \
    }                                                                                 \
    friend void to_json(Json &j, const Type &v) { j = v.toJson(); }

// JSON reader: readJson(object) fills the fields in place and throws
// pelko::json::JsonError on the first field that does not read. Records read
// through pelko::json::decode<T>() get the failure as a value.
#define PELKO_RECORD_FROM_JSON(Type, FIELDS)                                          \
    PELKO_RECORD_LISTS_EVERY_MEMBER_(FIELDS, PelkoJsonReadFields_)              \
    void readJson(const Json &_j) {                                                   \
        PELKO_RECORD_CHECK_LIST_(Type, PelkoJsonReadFields_)                          \
        ::pelko::json::requireKind(_j, Json::value_t::object, "object");             \
        *this = Type{};                                                               \
        FIELDS(PELKO_RECORD_READ_FIELD_)                                              \
    }                                                                                 \
    [[nodiscard]] static Type fromJson(const Json &j) {                               \
        Type v;                                                                       \
        v.readJson(j);                                                                \
        return v;                                                                     \
    }                                                                                 \
    friend void from_json(const Json &j, Type &v) { v.readJson(j); }

#define PELKO_RECORD_JSON(Type, FIELDS) \
    PELKO_RECORD_TO_JSON(Type, FIELDS)  \
    PELKO_RECORD_FROM_JSON(Type, FIELDS)
// clang-format on
