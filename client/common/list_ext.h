#pragma once

// Small collection helpers shared by the screens and the schedulers.

#include <QList>
#include <QSet>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <ranges>
#include <utility>

namespace ListExt {

// Removes items from the front until at most `max` remain (0: no cap).
// Appends the item unless the list holds it already.
template <class T>
void appendOnce(QList<T> &list, const T &item) {
    if (!list.contains(item)) list.append(item);
}

template <class T>
void truncate(QList<T> &list, qsizetype max) {
    if (max != 0 && list.size() > max) list.remove(0, list.size() - max);
}

template <class T>
T safeLast(const QList<T> &list, T fallback) {
    return list.isEmpty() ? std::move(fallback) : list.last();
}

// Consecutive sub-lists of `size` items, the last one shorter.
template <class T>
QList<QList<T>> batch(const QList<T> &list, qsizetype size) {
    QList<QList<T>> out;
    if (size <= 0) return out;
    for (qsizetype i = 0; i < list.size(); i += size) out.push_back(list.mid(i, size));
    return out;
}

// The items padded with builder(i) up to `count`, or cut after `count`.
template <class T, class Builder>
QList<T> fill(const QList<T> &list, qsizetype count, Builder builder) {
    QList<T> out = list.mid(0, count);
    for (qsizetype i = out.size(); i < count; ++i) out.push_back(builder(i));
    return out;
}

// item, separator, item, ..., item.
template <class T>
QList<T> separated(const QList<T> &list, const T &separator) {
    QList<T> out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0) out.push_back(separator);
        out.push_back(list.at(i));
    }
    return out;
}

}  // namespace ListExt

namespace DoubleListExt {
// On an ascending list: -1 when empty or x is below the first value, the last
// index when x is at least the last value, else i with list[i] <= x < list[i + 1].
inline qsizetype findInterval(const QList<double> &list, double x) {
    if (list.isEmpty() || x < list.first()) return -1;
    if (x >= list.last()) return list.size() - 1;
    const auto it = std::upper_bound(list.begin(), list.end(), x);
    return qsizetype(it - list.begin()) - 1;
}
}  // namespace DoubleListExt

namespace IterableExt {

// The items of a range in lists of `size` consecutive items, the last one
// shorter. A list is made only when the iteration reaches it, so the source is
// read no further than the lists taken. Nothing for an empty source or a size
// below 1. An lvalue source is referred to, an rvalue one kept inside.
template <std::ranges::input_range V>
requires std::ranges::view<V>
class ChunkView {
public:
    using Item = std::ranges::range_value_t<V>;

    class Iterator {
    public:
        using value_type = QList<Item>;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Iterator(std::ranges::iterator_t<V> it, std::ranges::sentinel_t<V> end, qsizetype size)
            : _it(std::move(it)), _end(std::move(end)), _size(size) {
            next();
        }
        const QList<Item> &operator*() const { return _chunk; }
        Iterator &operator++() {
            next();
            return *this;
        }
        void operator++(int) { next(); }
        bool operator==(std::default_sentinel_t) const { return _chunk.isEmpty(); }

    private:
        void next() {
            _chunk = QList<Item>();
            while (_chunk.size() < _size && _it != _end) {
                _chunk.push_back(*_it);
                ++_it;
            }
        }

        std::ranges::iterator_t<V> _it{};
        std::ranges::sentinel_t<V> _end{};
        qsizetype _size = 0;
        QList<Item> _chunk;
    };

    ChunkView(V base, qsizetype size) : _base(std::move(base)), _size(size) {}
    Iterator begin() { return Iterator(std::ranges::begin(_base), std::ranges::end(_base), _size); }
    std::default_sentinel_t end() const { return {}; }

private:
    V _base;
    qsizetype _size;
};

template <std::ranges::viewable_range R>
auto chunks(R &&items, qsizetype size) {
    return ChunkView<std::views::all_t<R>>(std::views::all(std::forward<R>(items)), size);
}

}  // namespace IterableExt

namespace MapExt {

template <class T>
inline constexpr bool isOptional = false;
template <class T>
inline constexpr bool isOptional<std::optional<T>> = true;

// The value under `key`; when the map holds none there (no entry, or an empty
// optional), produce() is stored under it first. The value is produced before
// the map is touched, so a producer may use the map itself.
template <class Map, class Producer>
typename Map::mapped_type updateCacheValue(Map &map, const typename Map::key_type &key, Producer &&produce) {
    using Value = typename Map::mapped_type;
    if (const auto it = map.constFind(key); it != map.cend()) {
        if constexpr (isOptional<Value>) {
            if (it->has_value()) return *it;
        } else {
            return *it;
        }
    }
    Value value = std::forward<Producer>(produce)();
    map.insert(key, value);
    return value;
}

}  // namespace MapExt

namespace SetExt {

// Removes `value` when the set holds it, else adds it.
template <class T>
void addOrRemove(QSet<T> &set, const T &value) {
    if (!set.remove(value)) set.insert(value);
}

}  // namespace SetExt
