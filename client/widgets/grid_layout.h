#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>

// Masonry packing into equally wide columns: each child goes to the highest
// place where its span of neighbouring columns is free, the leftmost such run.
namespace grid {

// Bottoms closer than this count as level (just above one logical pixel).
inline constexpr double kLevelTolerance = 1.0000000001;

struct Origin {
    int crossAxisIndex = 0;
    double mainAxisOffset = 0;
    bool operator==(const Origin &) const = default;
};

struct ChildSpans {
    std::optional<int> crossAxisCellCount;  // none counts as 1
    std::optional<int> mainAxisCellCount;   // none = the child's natural height
};

struct Placement {
    QPointF offset;
    QSizeF size;
};

struct Layout {
    QList<Placement> children;
    QSizeF contentSize;  // height is the tallest column less one gap (negative when empty)
};

// The first column and the offset where `span` neighbouring columns are free.
[[nodiscard]] Origin getOrigin(const QList<double> &columnBottoms, int span);

// `naturalHeight(index, width)` gives a child's own height at a width; it is
// asked only for children without a cell height.
[[nodiscard]] Layout computeLayout(double maxWidth, int crossAxisCount, double mainAxisSpacing, double crossAxisSpacing,
                                   const QList<ChildSpans> &children,
                                   const std::function<double(int, double)> &naturalHeight);

}  // namespace grid
