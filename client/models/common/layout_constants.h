#pragma once

// Layout sizes shared by the screens. Scaled sizes follow the text-scale
// factor (NumExt::ap grows and shrinks with it, NumExt::mAp never grows).

#include <QMarginsF>

namespace Layout {

inline constexpr double kHeaderHeight = 40;  // the desktop window header
// The blur laid behind dialogs and side sheets that ask for a blurred backdrop.
inline constexpr double commonFilterSigma = 5;

QMarginsF baseInfoEdgeInsets(double textScaleFactor);
QMarginsF listHeaderPadding(double textScaleFactor);
// The height of a dashboard card spanning `rows` rows; never below 0.
double getWidgetHeight(qint64 rows, double textScaleFactor);

}  // namespace Layout
