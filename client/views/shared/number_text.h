#pragma once

// A count as a person reads it in the current language: its own digits
// (Persian reads ۳, not 3) and its own grouping.

#include <QString>

[[nodiscard]] QString numberText(qint64 value);
// A figure beside a unit ("1.5" GB, "300" MB): the language's digits and
// decimal mark, no grouping.
[[nodiscard]] QString figureText(double value, int decimals);
