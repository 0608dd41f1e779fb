/*
 * Maps a position in 0..1 to a value by finding the item whose share covers it.
 */
#include "widgets/tween_sequence.h"

#include <algorithm>
#include <utility>

TweenSequence::TweenSequence(std::vector<TweenItem> items) : _items(std::move(items)) {
    for (const auto &i : _items) _total += i.weight;
}

double TweenSequence::transform(double t) const {
    if (_items.empty() || _total <= 0) return 0;
    t = std::clamp(t, 0.0, 1.0);
    if (t >= 1.0) return _items.back().end;
    double start = 0;
    for (const auto &item : _items) {
        const double span = item.weight / _total;
        const double stop = start + span;
        // The last item also takes what rounding leaves over at the end.
        if (t < stop || &item == &_items.back()) {
            // With weights 1 and 3, t = 0.4 falls in the second item, at (0.4 - 0.25) / 0.75 = 0.2
            // of its way.
            const double local = span > 0 ? (t - start) / span : 1.0;
            return item.begin + (item.end - item.begin) * std::clamp(local, 0.0, 1.0);
        }
        start = stop;
    }
    return _items.back().end;
}

TweenSequence TweenSequence::flipped() const {
    std::vector<TweenItem> out = _items;
    const auto n = _items.size();
    for (std::size_t i = 0; i < n; ++i) out[i].weight = _items[n - 1 - i].weight;
    return TweenSequence(std::move(out));
}
