#pragma once

// Colour temperature of hues at one chroma and tone, for picking analogous and
// complementary colours.

#include "common/color/hct.h"

#include <vector>

namespace pelko::color {

class TemperatureCache {
public:
    explicit TemperatureCache(const Hct &input);

    [[nodiscard]] Hct complement() const;
    [[nodiscard]] std::vector<Hct> analogous(int count = 5, int divisions = 12) const;

    static double rawTemperature(const Hct &color);

private:
    [[nodiscard]] double relativeTemperature(const Hct &hct) const;

    Hct _input;
    std::vector<Hct> _hctsByHue;  // hues 0..360
    std::vector<double> _tempsByHue;
    double _inputTemp = 0;
    Hct _coldest, _warmest;
    double _coldestTemp = 0, _warmestTemp = 0;
};

// Moves dark yellow-greens, which most people dislike, to a lighter tone.
Hct fixIfDisliked(const Hct &hct);

}  // namespace pelko::color
