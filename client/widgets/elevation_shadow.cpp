/*
 * Draws a soft shadow in memory: the surface's shape is filled into an alpha mask, blurred by
 * repeated box passes, then tinted with the shadow's colour. The image reaches beyond the surface
 * by a margin on every side, so the item's own size has to include that margin twice. The setters
 * emit shadowChanged only when a value differs; that signal is tied to redraw, and draw works the
 * image out from the current values.
 */
#include "widgets/elevation_shadow.h"

#include "widgets/superellipse_path.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A raised surface's shadow falls below it and softens with height: about
// half the elevation down, blurred over about the elevation.
double offsetY(double elevation) { return 0.5 * elevation; }
double blurRadius(double elevation) { return 0.9 * elevation; }

// One box blur pass of the alpha channel along rows (horizontal) or columns.
void boxBlur(std::vector<float> &a, int w, int h, int r, bool horizontal) {
    if (r <= 0) return;
    // Results go to a second buffer because the running sum still subtracts old values behind the
    // cell being written.
    std::vector<float> out(a.size());
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    const auto at = [&](int line, int i) -> float & {
        return horizontal ? a[std::size_t(line) * w + i] : a[std::size_t(i) * w + line];
    };
    const auto put = [&](int line, int i) -> float & {
        return horizontal ? out[std::size_t(line) * w + i] : out[std::size_t(i) * w + line];
    };
    // The divisor is the full window even near an edge, where cells outside count as 0, so the
    // shadow fades out there.
    const float scale = 1.0f / float(2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        float sum = 0;
        for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < length) ? at(line, i) : 0.0f;
        for (int i = 0; i < length; ++i) {
            put(line, i) = sum * scale;
            // The sum slides instead of being added up anew, so the cost does not grow with r.
            // With r = 1, after cell 3 (window 2-4) cell 2 leaves and cell 5 enters.
            const int leave = i - r, enter = i + r + 1;
            if (leave >= 0) sum -= at(line, leave);
            if (enter < length) sum += at(line, enter);
        }
    }
    a.swap(out);
}

}  // namespace

namespace elevation {

double margin(double elevation) {
    if (elevation <= 0) return 0;
    // For elevation 10 the blur is 9 and the drop 5: 13.5 + 5 is rounded up to 19.
    return std::ceil(blurRadius(elevation) * 1.5 + offsetY(elevation));
}

QImage shadowImage(QSizeF size, double radius, double elevation, const QColor &color) {
    const double m = margin(elevation);
    const int w = int(std::ceil(size.width() + 2 * m)), h = int(std::ceil(size.height() + 2 * m));
    QImage image(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // With nothing to cast, the result is a transparent image of at least 1 by 1, never a null
    // one.
    if (elevation <= 0 || size.isEmpty()) return image;

    QImage mask(image.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The enclosing block ends this painter before the mask's pixels are read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(superellipsePath(QRectF(QPointF(m, m + offsetY(elevation)), size), CornerRadii::all(radius)),
                   Qt::black);
    }
    std::vector<float> alpha(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        // Rows of a QImage are padded to four bytes, so they are read one by one and packed
        // without gaps.
        const uchar *line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x) alpha[std::size_t(y) * w + x] = line[x] / 255.0f;
    }
    // Three box passes each way come close to a Gaussian of that reach.
    const int r = std::max(1, int(std::lround(blurRadius(elevation) / 2)));
    // Elevation 10 gives r = 5, so each pass averages 11 cells. Rows and then columns together
    // make a square blur.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, w, h, r, true);
        boxBlur(alpha, w, h, r, false);
    }
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = int(std::lround(alpha[std::size_t(y) * w + x] * color.alpha()));
            // The image's format holds premultiplied colour, so the channels must be scaled by the
            // alpha before they are stored.
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), std::clamp(a, 0, 255)));
        }
    }
    return image;
}

}  // namespace elevation

ElevationShadow::ElevationShadow(QQuickItem *parent) : BandedPicture(parent) {
    connect(this, &ElevationShadow::shadowChanged, this, &ElevationShadow::redraw);
}

void ElevationShadow::setElevation(double elevation) {
    if (elevation == _elevation) return;
    _elevation = elevation;
    Q_EMIT shadowChanged();
}

void ElevationShadow::setRadius(double radius) {
    if (radius == _radius) return;
    _radius = radius;
    Q_EMIT shadowChanged();
}

void ElevationShadow::setColor(const QColor &color) {
    if (color == _color) return;
    _color = color;
    Q_EMIT shadowChanged();
}

QImage ElevationShadow::draw(QSize pixels, qreal scale) const {
    const double m = margin();
    // Takes the margins back off the item's size; an item too small to leave a surface gets a
    // clear picture.
    const QSizeF surface(width() - 2 * m, height() - 2 * m);
    QImage shadow = surface.isEmpty() ? QImage() : elevation::shadowImage(surface, _radius, _elevation, _color);
    if (shadow.size() == pixels) return shadow;
    // At another pixel ratio (or a fraction of a unit over) the shadow, worked
    // out in units, is drawn to the item's pixels.
    QImage picture = clearPicture(pixels);
    if (shadow.isNull()) return picture;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The shadow is measured in units: at scale 2, one 40 units wide covers 80 pixels.
    painter.scale(scale, scale);
    painter.drawImage(QPointF(0, 0), shadow);
    painter.end();
    return picture;
}

#include "moc_elevation_shadow.cpp"
