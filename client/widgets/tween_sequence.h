#pragma once

#include <vector>

// A piecewise tween over 0..1: each item runs from `begin` to `end` linearly
// over its share (`weight` of the total) of the input range.
struct TweenItem {
    double begin = 0;
    double end = 0;
    double weight = 1;
    bool operator==(const TweenItem &) const = default;
};

class TweenSequence {
public:
    explicit TweenSequence(std::vector<TweenItem> items);

    [[nodiscard]] double transform(double t) const;
    // Item i keeps its tween and takes the weight of item n − 1 − i, so a
    // sequence played backwards keeps the timing it had forwards.
    [[nodiscard]] TweenSequence flipped() const;
    [[nodiscard]] const std::vector<TweenItem> &items() const { return _items; }

private:
    std::vector<TweenItem> _items;
    double _total = 0;
};
