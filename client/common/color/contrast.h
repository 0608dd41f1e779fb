#pragma once

// WCAG contrast ratios between tones (L*), and the tones that reach a ratio.

namespace pelko::color::contrast {

double ratioOfTones(double toneA, double toneB);
// The tone reaching `ratio` against `tone`, lighter or darker; -1 when none does.
double lighter(double tone, double ratio);
double darker(double tone, double ratio);
// As above, but 100 (lighter) or 0 (darker) when none does.
double lighterUnsafe(double tone, double ratio);
double darkerUnsafe(double tone, double ratio);

}  // namespace pelko::color::contrast
