/*
 * Rates how warm or cold colours are and picks companions for an input colour from those ratings.
 * The constructor tabulates one colour and its temperature for each whole hue at the input's
 * chroma and tone, and records the coldest and warmest. complement looks on the opposite side of
 * the wheel for the mirrored relative temperature, while analogous walks the wheel in steps of
 * equal temperature change. Both only read the tables. fixIfDisliked stands apart and uses none of
 * this state.
 */
#include "common/color/temperature_cache.h"

#include "common/color/color_utils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelko::color {
namespace {

// Tests the arc going upwards from a to b, ends included. When a is not below b the arc passes
// through 0: 5 lies between 350 and 20. Equal ends accept every angle.
bool isBetween(double angle, double a, double b) {
    return a < b ? (a <= angle && angle <= b) : (a <= angle || angle <= b);
}

}  // namespace

// Uses the Lab hue, not the HCT hue. The cosine peaks at 50 degrees and is lowest at 230; a grey
// gets -0.5. At Lab chroma 50 the two extremes are about 0.8 and -1.8.
double TemperatureCache::rawTemperature(const Hct &color) {
    const Vec3 lab = labFromArgb(color.argb);
    const double hue = sanitizeDegrees(std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi);
    const double chroma = std::hypot(lab[1], lab[2]);
    return -0.5 + 0.02 * std::pow(chroma, 1.07) * std::cos(sanitizeDegrees(hue - 50.0) * std::numbers::pi / 180.0);
}

TemperatureCache::TemperatureCache(const Hct &input) : _input(input) {
    // Both 0 and 360 have an entry, so a hue such as 359.7, which rounds to 360, can index the
    // tables without wrapping.
    _hctsByHue.reserve(361);
    _tempsByHue.reserve(361);
    for (int hue = 0; hue <= 360; ++hue) {
        _hctsByHue.push_back(Hct::from(hue, input.chroma, input.tone));
        _tempsByHue.push_back(rawTemperature(_hctsByHue.back()));
    }
    _inputTemp = rawTemperature(input);
    // Coldest and warmest over every hue and the input itself; the first of
    // equals wins, as a stable sort would give.
    std::vector<std::pair<double, Hct>> all;
    all.reserve(362);
    for (size_t i = 0; i < _hctsByHue.size(); ++i) all.emplace_back(_tempsByHue[i], _hctsByHue[i]);
    all.emplace_back(_inputTemp, input);
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    _coldest = all.front().second;
    _coldestTemp = all.front().first;
    // Among equally warm colours the stable sort leaves the last one added at the back, so the
    // input wins such a tie.
    _warmest = all.back().second;
    _warmestTemp = all.back().first;
}

double TemperatureCache::relativeTemperature(const Hct &hct) const {
    const double range = _warmestTemp - _coldestTemp;
    // Without any spread in temperature each colour counts as the middle, which also avoids
    // dividing by zero.
    if (range == 0) return 0.5;
    return (rawTemperature(hct) - _coldestTemp) / range;
}

Hct TemperatureCache::complement() const {
    const double coldestHue = _coldest.hue, warmestHue = _warmest.hue;
    const double range = _warmestTemp - _coldestTemp;
    const bool startIsColdestToWarmest = isBetween(_input.hue, coldestHue, warmestHue);
    // Selects the arc that does not hold the input. With the coldest at 230, the warmest at 50 and
    // an input of 300, the search runs from 50 to 230.
    const double startHue = startIsColdestToWarmest ? warmestHue : coldestHue;
    const double endHue = startIsColdestToWarmest ? coldestHue : warmestHue;
    double smallestError = 1000.0;
    // Remains the answer if no candidate beats the starting error.
    Hct answer = _hctsByHue[size_t(std::lround(_input.hue))];
    // Mirrors the input on the 0..1 scale: an input at 0.8 looks for a colour at 0.2.
    const double complementRelativeTemp = 1.0 - relativeTemperature(_input);
    for (double hueAddend = 0.0; hueAddend <= 360.0; hueAddend += 1.0) {
        const double hue = sanitizeDegrees(startHue + hueAddend);
        if (!isBetween(hue, startHue, endHue)) continue;
        const auto idx = size_t(std::lround(hue));
        const double relativeTemp = (_tempsByHue[idx] - _coldestTemp) / range;
        const double error = std::abs(complementRelativeTemp - relativeTemp);
        if (error < smallestError) {
            smallestError = error;
            answer = _hctsByHue[idx];
        }
    }
    return answer;
}

std::vector<Hct> TemperatureCache::analogous(int count, int divisions) const {
    const int startHue = int(std::lround(_input.hue));
    const Hct startHct = _hctsByHue[size_t(startHue)];
    double lastTemp = relativeTemperature(startHct);
    std::vector<Hct> allColors{startHct};

    // Adds up the temperature changes around the wheel, regardless of sign, so that warming and
    // cooling stretches both count as distance.
    double absoluteTotalTempDelta = 0.0;
    for (int i = 0; i < 360; ++i) {
        const int hue = sanitizeDegreesInt(startHue + i);
        const double temp = relativeTemperature(_hctsByHue[size_t(hue)]);
        absoluteTotalTempDelta += std::abs(temp - lastTemp);
        lastTemp = temp;
    }

    int hueAddend = 1;
    // With a total of 6 and 12 divisions a step is 0.5: the second slot goes to the first hue at
    // which the accumulated change reaches 0.5, the third to the one reaching 1.0.
    const double tempStep = absoluteTotalTempDelta / divisions;
    double totalTempDelta = 0.0;
    lastTemp = relativeTemperature(startHct);
    while (int(allColors.size()) < divisions) {
        const int hue = sanitizeDegreesInt(startHue + hueAddend);
        const Hct &hct = _hctsByHue[size_t(hue)];
        const double temp = relativeTemperature(hct);
        totalTempDelta += std::abs(temp - lastTemp);
        double desired = double(allColors.size()) * tempStep;
        bool indexSatisfied = totalTempDelta >= desired;
        int indexAddend = 1;
        // One hue can fill several slots when its temperature jumps past more than one threshold.
        while (indexSatisfied && int(allColors.size()) < divisions) {
            allColors.push_back(hct);
            desired = double(int(allColors.size()) + indexAddend) * tempStep;
            indexSatisfied = totalTempDelta >= desired;
            ++indexAddend;
        }
        lastTemp = temp;
        ++hueAddend;
        // After a full turn the remaining slots are padded with the last hue, which ends the loop
        // even if the sum falls short of the final threshold.
        if (hueAddend > 360) {
            while (int(allColors.size()) < divisions) allColors.push_back(hct);
            break;
        }
    }

    // The input itself takes the middle place, not its table entry at the rounded hue.
    std::vector<Hct> answers{_input};
    const int n = int(allColors.size());
    // An even count puts the extra colour on the clockwise side: 5 gives two on each side, 4 gives
    // one before and two after.
    const int ccwCount = int(std::floor((count - 1) / 2.0));
    for (int i = 1; i < ccwCount + 1; ++i) {
        int index = -i;
        while (index < 0) index += n;
        if (index >= n) index %= n;
        // Inserting at the front keeps wheel order: with 12 slots and a count of 5 the result is
        // slots 10, 11, the input, 1, 2.
        answers.insert(answers.begin(), allColors[size_t(index)]);
    }
    const int cwCount = count - ccwCount - 1;
    for (int i = 1; i < cwCount + 1; ++i) {
        int index = i;
        while (index < 0) index += n;
        // A count larger than the slots allow wraps round and repeats colours. n is at least 1,
        // since the start colour is in the list from the beginning.
        if (index >= n) index %= n;
        answers.push_back(allColors[size_t(index)]);
    }
    return answers;
}

Hct fixIfDisliked(const Hct &hct) {
    // The limits apply to rounded values: a hue of 89.5 passes as 90, while a chroma of 16.4
    // counts as 16 and does not.
    const bool huePasses = std::lround(hct.hue) >= 90 && std::lround(hct.hue) <= 111;
    const bool chromaPasses = std::lround(hct.chroma) > 16;
    const bool tonePasses = std::lround(hct.tone) < 65;
    return huePasses && chromaPasses && tonePasses ? Hct::from(hct.hue, hct.chroma, 70.0) : hct;
}

}  // namespace pelko::color
