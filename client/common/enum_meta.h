#pragma once

// One table per enumeration: value names, JSON names and the text form
// "Enum.value" all come from the declaration, so they cannot drift apart.
//
//   PELKO_ENUM(Mode, rule, global, direct)
//   PELKO_ENUM_JSON(DnsMode, "normal|fake-ip|redir-host|hosts", normal, fakeIp, redirHost, hosts)
//
// The values keep their declaration positions (0, 1, ...), which several
// enumerations use for ordering and indexing.

#include "common/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

namespace pelko {

class EnumMeta {
public:
    // names: the stringised value list "a, b, c"; jsonNames: "x|y|z" or null
    // when the JSON names are the value names.
    EnumMeta(const char *typeName, const char *names, const char *jsonNames = nullptr);

    [[nodiscard]] const QString &typeName() const { return _typeName; }
    [[nodiscard]] const QStringList &names() const { return _names; }
    [[nodiscard]] const QStringList &jsonNames() const { return _jsonNames; }
    [[nodiscard]] int indexOfName(QStringView name) const { return int(_names.indexOf(name)); }
    [[nodiscard]] int indexOfJson(QStringView name) const { return int(_jsonNames.indexOf(name)); }

    // "`x` is not one of the supported values: a, b, c"
    [[nodiscard]] QString unsupportedMessage(const QString &value) const;
    // "A value must be provided. Supported values: a, b, c"
    [[nodiscard]] QString missingMessage() const;

private:
    QString _typeName;
    QStringList _names;
    QStringList _jsonNames;
};

template <class E>
concept PelkoEnum = std::is_enum_v<E> && requires(E e) {
    { enumMeta(e) } -> std::same_as<const EnumMeta &>;
};

template <PelkoEnum E>
const EnumMeta &metaOf() {
    return enumMeta(E{});
}

template <PelkoEnum E>
constexpr int enumIndex(E e) {
    return static_cast<int>(e);
}

template <PelkoEnum E>
QString enumName(E e) {
    return metaOf<E>().names().value(enumIndex(e));
}

// The text form used in logs and messages: "CoreStatus.connected".
template <PelkoEnum E>
QString enumText(E e) {
    return metaOf<E>().typeName() + u'.' + enumName(e);
}

template <PelkoEnum E>
QString enumJsonName(E e) {
    return metaOf<E>().jsonNames().value(enumIndex(e));
}

template <PelkoEnum E>
QList<E> enumValues() {
    QList<E> out;
    const auto n = metaOf<E>().names().size();
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) out.push_back(static_cast<E>(i));
    return out;
}

template <PelkoEnum E>
std::optional<E> enumFromName(QStringView name) {
    const int i = metaOf<E>().indexOfName(name);
    if (i < 0) return std::nullopt;
    return static_cast<E>(i);
}

template <PelkoEnum E>
std::optional<E> enumFromJsonName(QStringView name) {
    const int i = metaOf<E>().indexOfJson(name);
    if (i < 0) return std::nullopt;
    return static_cast<E>(i);
}

}  // namespace pelko

namespace pelko::json {

// Reads an enumeration by its JSON name; an unknown name or a non-text value
// fails with the argument error text readers report.
template <class E>
requires std::is_enum_v<E>
void read(const Json &j, E &out) {
    static_assert(PelkoEnum<E>, "declare the enumeration with PELKO_ENUM");
    const EnumMeta &meta = metaOf<E>();
    if (!j.is_string()) throw JsonError(meta.unsupportedMessage(QString::fromStdString(j.dump())));
    QString name;
    read(j, name);
    const int i = meta.indexOfJson(name);
    if (i < 0) throw JsonError(meta.unsupportedMessage(name));
    out = static_cast<E>(i);
}

}  // namespace pelko::json

namespace nlohmann {
template <pelko::PelkoEnum E>
struct adl_serializer<E, void> {
    static void to_json(Json &j, E e) { j = pelko::enumJsonName(e); }
    static void from_json(const Json &j, E &e) { pelko::json::read(j, e); }
};
}  // namespace nlohmann

// clang-format off
#define PELKO_ENUM(Name, ...)                                              \
    enum class Name { __VA_ARGS__ };                                       \
    inline const ::pelko::EnumMeta &enumMeta(Name) {                       \
        static const ::pelko::EnumMeta meta(#Name, #__VA_ARGS__);          \
        return meta;                                                       \
    }
// clang-format on

// clang-format off
#define PELKO_ENUM_JSON(Name, JsonNames, ...)                              \
    enum class Name { __VA_ARGS__ };                                       \
    inline const ::pelko::EnumMeta &enumMeta(Name) {                       \
        static const ::pelko::EnumMeta meta(#Name, #__VA_ARGS__, JsonNames); \
        return meta;                                                       \
    }
// clang-format on
