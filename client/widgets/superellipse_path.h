#pragma once

#include <QPainterPath>
#include <QRectF>

// Corner radii of a continuous-corner rectangle, clockwise from the top left.
struct CornerRadii {
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;

    static CornerRadii all(double r) { return {r, r, r, r}; }
    bool operator==(const CornerRadii &) const = default;
};

// Radii that fit `rect`: negative radii count as 0, and when two corners on
// one side ask for more than that side's length, every radius shrinks by the
// same factor (so a square with radius half its side stays symmetric).
CornerRadii fittedRadii(const QRectF &rect, CornerRadii radii);

// A rectangle whose corners are superellipse quadrants instead of circle
// arcs: the curvature eases in from the straight edge, so cards, menus and
// tiles get the smooth "continuous" corner. A corner of radius r reads as a
// circle arc of radius r would (it crosses the diagonal at the same point) and
// spans about 1.42 r along both of its edges, less where the box is too small
// for that. Cards, menus, tabs, inputs and tiles all draw from here.
QPainterPath superellipsePath(const QRectF &rect, CornerRadii radii);
