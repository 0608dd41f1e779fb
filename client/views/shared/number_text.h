#pragma once

// A count as a person reads it in the current language: its own digits
// (Persian reads ۳, not 3) and its own grouping.

#include <QString>

[[nodiscard]] QString numberText(qint64 value);
// A figure beside a unit ("1.5" GB, "300" MB): the language's digits and
// decimal mark, no grouping.
[[nodiscard]] QString figureText(double value, int decimals);
// A percentage with one decimal ("92.8%"), written the language's way.
[[nodiscard]] QString percentText(double percent);
// A text a lower layer composed with Latin digits ("4.2MB  ·  3 days ago"),
// its digits and decimal marks in the language's own.
[[nodiscard]] QString localDigits(const QString &text);
