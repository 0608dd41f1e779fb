#pragma once

// Small list helpers shared by the screens and the schedulers.

#include <QList>

#include <algorithm>

namespace ListExt {

// Removes items from the front until at most `max` remain (0: no cap).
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
