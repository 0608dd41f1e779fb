#pragma once

// A count as a person reads it in the current language: its own digits
// (Persian reads ۳, not 3) and its own grouping.

#include <QString>

[[nodiscard]] QString numberText(qint64 value);
// A figure beside a unit ("1.5" GB, "300" MB): the language's digits and
// decimal mark, no grouping.
[[nodiscard]] QString figureText(double value, int decimals);
// A percentage ("92.8%" with one decimal, "50%" with none), written the
// language's way.
[[nodiscard]] QString percentText(double percent, int decimals = 1);
// A figure a lower layer wrote with Latin digits and its Latin unit ("1.5",
// "KB/s") as the language reads them: "1.5KB/s"; in a right-to-left language
// the figure leads the line and the unit follows it ("۱٫۵ KB/s", which the
// line shows as "KB/s ۱٫۵"), in a sentence and in a text of its own alike.
[[nodiscard]] QString unitText(const QString &figure, const QString &unit);
// An amount of data ("4.2MB"), or with `perSecond` ("/s") a rate, its
// figure and unit as unitText writes them.
[[nodiscard]] QString trafficText(double bytes, const QString &perSecond = {});
// A text a lower layer composed with Latin digits ("4.2MB  ·  3 days ago"),
// its digits and decimal marks in the language's own.
[[nodiscard]] QString localDigits(const QString &text);
