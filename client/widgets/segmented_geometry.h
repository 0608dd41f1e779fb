#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Layout, hit tests and thumb geometry of the segmented tab bar's row. The row
// holds n equally wide segments with a 1-wide separator between neighbours,
// all in visual (left-to-right) order; coordinates are the row's own.
namespace segmented {

inline constexpr double kMinRowHeight = 28;
inline constexpr double kSegmentPadding = 20;  // 10 each side of the content
inline constexpr double kSeparatorWidth = 1;
inline constexpr double kThumbHorizontalInset = 1;
inline constexpr double kThumbRadius = 8;
inline constexpr double kThumbRimGrowth = 0.5;
inline constexpr double kOutlineRadius = 9;
inline constexpr double kPressedThumbScale = 0.95;
inline constexpr double kTooFarDistance = 50;

enum class Location { leftmost, rightmost, inbetween };

[[nodiscard]] double totalSeparatorWidth(int segmentCount);

// The one width every segment gets: at least an equal share of minWidth, wide
// enough for the widest content plus padding, never more than an equal share
// of maxWidth (which may be infinite).
[[nodiscard]] double segmentWidth(const QList<double> &contentWidths, double minWidth, double maxWidth);

// max(28, tallest content).
[[nodiscard]] double rowHeight(const QList<double> &contentHeights);

// The laid-out rectangles of the segments, left to right.
[[nodiscard]] QList<QRectF> segmentRects(int segmentCount, double segmentWidth, double height);

// The visual index of the segment at dx: a position inside or left of a
// segment gives it, a position in the gap after it gives the next one, one
// past the last segment gives the last.
[[nodiscard]] int closestSegmentIndex(const QList<QRectF> &segments, double dx);

// Which child (segment, separator, segment, ...) contains the point: left and
// top edges inside, right and bottom edges outside. nullopt when none does.
[[nodiscard]] std::optional<int> hitChild(const QList<QRectF> &segments, QPointF point);

// Visual location of the segment at visual index i of n.
[[nodiscard]] Location locationOf(int visualIndex, int segmentCount);

// Entry index (in the caller's order) of a visual index, and the reverse:
// the same mapping both ways, mirrored for right-to-left text.
[[nodiscard]] int mirrored(int index, int segmentCount, bool rightToLeft);

// The thumb's resting place: the segment widened by 1 on each side.
[[nodiscard]] QRectF thumbTarget(const QRectF &segment);

// A travel never starts outside the row and always spans the segments' full
// height.
[[nodiscard]] std::optional<QRectF> moveThumbRectInBound(const std::optional<QRectF> &rect,
                                                         const QList<QRectF> &segments);

// The painted thumb for a scale s: a leftmost thumb keeps its left edge, a
// rightmost its right edge, a middle one shrinks about its centre.
[[nodiscard]] QRectF scaledThumb(const QRectF &rect, double scale, Location location);

// Whether a pointer at `point` is more than 50 away from a control of `size`
// (its own coordinates).
[[nodiscard]] bool hasDraggedTooFar(QSizeF size, QPointF point);

// Start and end of the thumb's travel, spread over the controller's progress
// from `startProgress` to 1 (0 for a fresh travel; later when the target moved
// while the spring ran).
struct ThumbTravel {
    QRectF begin;
    QRectF end;
    double startProgress = 0;

    [[nodiscard]] QRectF at(double controllerValue) const;
};

}  // namespace segmented
