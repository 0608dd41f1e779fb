/*
 * Paints a radial glow pixel by pixel with ordered dithering. The item turns its relative settings
 * into pixel measures and hands them to a free function that needs no item, which computes the
 * fade and rounds every channel against a threshold chosen by the pixel's position. A change of
 * any look property triggers a redraw.
 */
#include "views/dashboard/frame/dithered_glow.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Thresholds 0..63 of the classic ordered-dither matrix, in 64ths.
constexpr std::array<std::array<int, 8>, 8> kBayer{{{0, 32, 8, 40, 2, 34, 10, 42},
                                                    {48, 16, 56, 24, 50, 18, 58, 26},
                                                    {12, 44, 4, 36, 14, 46, 6, 38},
                                                    {60, 28, 52, 20, 62, 30, 54, 22},
                                                    {3, 35, 11, 43, 1, 33, 9, 41},
                                                    {51, 19, 59, 27, 49, 17, 57, 25},
                                                    {15, 47, 7, 39, 13, 45, 5, 37},
                                                    {63, 31, 55, 23, 61, 29, 53, 21}}};

// Rounds up where the fraction plus the threshold reaches 1. A value of 10.25 becomes 11 on 16 of
// the 64 pattern cells and 10 on the rest, so the block still averages 10.25. The clamp matters
// once strength exceeds 1.
int dithered(double value, double threshold) { return std::clamp(int(std::floor(value + threshold)), 0, 255); }

}  // namespace

QImage ditheredGlow(QSize size, QPointF centre, double radius, QColor color, double strength) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the loop skips those outside the glow, so they must
    // be cleared first.
    image.fill(Qt::transparent);
    if (size.isEmpty() || radius <= 0) return image;
    const double r = color.redF();
    const double g = color.greenF();
    const double b = color.blueF();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Distances are measured from the middle of the pixel, hence the half.
            const double distance = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
            // The fade is linear: with strength 0.1, halfway out, alpha is 0.1 * 0.5 * 255 =
            // 12.75.
            const double alpha = strength * std::max(0.0, 1.0 - distance / radius) * 255.0;
            if (alpha <= 0) continue;
            // The half step keeps thresholds strictly between 0 and 1, so whole values stay exact.
            // All four channels share one threshold, which keeps each colour byte at or below the
            // alpha byte, as the premultiplied format requires.
            const double threshold = (kBayer[size_t(y % 8)][size_t(x % 8)] + 0.5) / 64.0;
            line[x] = qRgba(dithered(r * alpha, threshold), dithered(g * alpha, threshold),
                            dithered(b * alpha, threshold), dithered(alpha, threshold));
        }
    }
    return image;
}

DitheredGlow::DitheredGlow(QQuickItem *parent) : BandedPicture(parent) {
    connect(this, &DitheredGlow::lookChanged, this, &DitheredGlow::redraw);
}

QImage DitheredGlow::draw(QSize pixels, qreal) const {
    // A 400 by 300 picture with a radius share of 0.5 gets a radius of 200 pixels. The scale
    // argument is not needed, as everything is a share of the picture's size.
    const double radius = std::max(pixels.width(), pixels.height()) * _radius;
    return ditheredGlow(pixels, QPointF(pixels.width() / 2.0, pixels.height() * _centreY), radius, _color, _strength);
}

#include "moc_dithered_glow.cpp"
