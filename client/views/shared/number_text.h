#pragma once

// Figures on the screens: ASCII digits 0 to 9 and a full stop in every
// language, whatever the script of the text around them, no grouping.

#include <QString>

[[nodiscard]] QString numberText(qint64 value);
// A figure beside a unit ("1.5" GB, "300" MB).
[[nodiscard]] QString figureText(double value, int decimals);
// A percentage ("92.8%" with one decimal, "50%" with none).
[[nodiscard]] QString percentText(double percent, int decimals = 1);
// A figure and its Latin unit ("1.5", "KB/s"): "1.5KB/s"; in a right-to-left
// language the figure leads the line and the unit follows it ("1.5 KB/s"), in
// a sentence and in a text of its own alike.
[[nodiscard]] QString unitText(const QString &figure, const QString &unit);
// An amount of data ("4.2MB"), or with `perSecond` ("/s") a rate, its
// figure and unit as unitText writes them.
[[nodiscard]] QString trafficText(double bytes, const QString &perSecond = {});
