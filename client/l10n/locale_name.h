#pragma once

#include <QString>

#include <functional>
#include <optional>

// "C" gives "en_ISO"; otherwise the part after the first "-" or "_" (at index
// 2 or 3) is upper-cased when shorter than four characters: zh-cn -> zh_CN,
// zh_Hant_HK stays as it is. Names of at most four characters are kept.
[[nodiscard]] QString canonicalLocaleName(const QString &name);

// The language part, lower-cased: what stands before a separator at index 2
// or 3, else the whole name (zh_Hant_HK -> zh, en_US -> en).
[[nodiscard]] QString shortLocaleName(const QString &name);

// The first candidate the predicate knows: the name, its canonical form, its
// language part, the name with an old/new language code swapped, "fallback".
[[nodiscard]] std::optional<QString> matchLocaleName(const QString &name,
                                                     const std::function<bool(const QString &)> &isKnown);
