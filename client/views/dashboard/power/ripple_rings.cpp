#include "views/dashboard/power/ripple_rings.h"

#include <algorithm>
#include <cmath>

namespace {

// A premultiplied pixel `over` another, both 0..255 per channel.
QRgb drawnOver(QRgb top, QRgb under) {
    const uint keep = 255 - qAlpha(top);
    const auto mix = [keep](uint a, uint b) { return a + (b * keep + 127) / 255; };
    return qRgba(int(mix(qRed(top), qRed(under))), int(mix(qGreen(top), qGreen(under))),
                 int(mix(qBlue(top), qBlue(under))), int(mix(qAlpha(top), qAlpha(under))));
}

}  // namespace

void addRippleRing(QImage &picture, QPointF centre, double diameter, double lineWidth, QColor color, double opacity) {
    const double outer = diameter / 2;
    const double inner = std::max(0.0, outer - lineWidth);
    const double alpha = std::clamp(color.alphaF() * opacity, 0.0, 1.0);
    if (outer <= 0 || lineWidth <= 0 || alpha <= 0 || picture.isNull()) return;
    // The colour at full cover, premultiplied, in 255ths.
    const double red = color.redF() * alpha * 255;
    const double green = color.greenF() * alpha * 255;
    const double blue = color.blueF() * alpha * 255;
    const double opaque = alpha * 255;
    // Only pixels whose centres lie within half a pixel of the line get a
    // share of it; the rows and runs below visit just those.
    const double reach = outer + 0.5;
    const double innerReach = inner - 0.5;
    const int top = std::max(0, int(std::ceil(centre.y() - reach - 0.5)));
    const int bottom = std::min(picture.height() - 1, int(std::floor(centre.y() + reach - 0.5)));
    for (int y = top; y <= bottom; ++y) {
        const double dy = y + 0.5 - centre.y();
        if (std::abs(dy) >= reach) continue;
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        // A pixel's share of the line: its centre's distance to each edge,
        // blended over one pixel.
        const auto run = [&](double from, double to) {
            const int first = std::max(0, int(std::ceil(centre.x() + from - 0.5)));
            const int last = std::min(picture.width() - 1, int(std::floor(centre.x() + to - 0.5)));
            for (int x = first; x <= last; ++x) {
                const double dx = x + 0.5 - centre.x();
                const double distance = std::sqrt(dx * dx + dy * dy);
                const double share =
                    std::clamp(outer - distance + 0.5, 0.0, 1.0) - std::clamp(inner - distance + 0.5, 0.0, 1.0);
                if (share <= 0) continue;
                const QRgb ring = qRgba(int(red * share + 0.5), int(green * share + 0.5), int(blue * share + 0.5),
                                        int(opaque * share + 0.5));
                line[x] = line[x] == 0 ? ring : drawnOver(ring, line[x]);
            }
        };
        // The row crosses the line in two runs (or one near the top and the
        // bottom), from the outer edge to the inner one on either side.
        const double outerHalf = std::sqrt(reach * reach - dy * dy);
        if (innerReach <= 0 || std::abs(dy) >= innerReach) {
            run(-outerHalf, outerHalf);
        } else {
            const double innerHalf = std::sqrt(innerReach * innerReach - dy * dy);
            run(-outerHalf, -innerHalf);
            run(innerHalf, outerHalf);
        }
    }
}

RippleRings::RippleRings(QQuickItem *parent) : BandedPicture(parent) {
    connect(this, &RippleRings::lookChanged, this, &RippleRings::redraw);
}

QImage RippleRings::draw(QSize pixels, qreal scale) const {
    QImage picture = clearPicture(pixels);
    const QPointF centre(pixels.width() / 2.0, pixels.height() / 2.0);
    addRippleRing(picture, centre, _firstDiameter * scale, _lineWidth * scale, _color, _firstOpacity);
    addRippleRing(picture, centre, _secondDiameter * scale, _lineWidth * scale, _color, _secondOpacity);
    return picture;
}

#include "moc_ripple_rings.cpp"
