#include "widgets/banded_picture.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>

#include <QList>

#include <algorithm>

namespace {

// The smallest rectangle within `rows` that holds every pixel of the
// premultiplied picture that adds anything (not all zero); empty if none.
QRect drawnPart(const QImage &picture, QRect rows) {
    if (picture.depth() != 32) return rows;
    int left = rows.right() + 1;
    int right = rows.left() - 1;
    int top = -1;
    int bottom = -1;
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        int first = rows.left();
        while (first <= rows.right() && line[first] == 0) ++first;
        if (first > rows.right()) continue;
        int last = rows.right();
        while (line[last] == 0) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

QImage BandedPicture::clearPicture(QSize pixels) {
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    return picture;
}

BandedPicture::BandedPicture(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    connect(this, &QQuickItem::smoothChanged, this, &QQuickItem::update);
    // The scene graph asks a hidden item for its node as well: it gives none.
    connect(this, &QQuickItem::visibleChanged, this, &BandedPicture::showingChanged);
    connect(this, &QQuickItem::opacityChanged, this, &BandedPicture::showingChanged);
}

void BandedPicture::showingChanged() {
    if (shown() == _wasShown) return;
    _wasShown = shown();
    redraw();
}

void BandedPicture::redraw() {
    _stale = true;
    update();
}

void BandedPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) redraw();
}

QSGNode *BandedPicture::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    const qreal scale = window()->effectiveDevicePixelRatio();
    // Rounded as a painted item's picture is: a shape's edge at a fraction of
    // a pixel past the last whole one is left out, not drawn as a faint line.
    const QSize pixels = (size() * scale).toSize();
    _wasShown = shown();
    if (pixels.isEmpty() || !_wasShown) {
        // Drawn afresh when it shows again.
        delete old;
        _stale = true;
        return nullptr;
    }
    const auto filtering = smooth() ? QSGTexture::Linear : QSGTexture::Nearest;
    if (!_stale && old) {
        for (QSGNode *band = old->firstChild(); band; band = band->nextSibling())
            static_cast<QSGImageNode *>(band)->setFiltering(filtering);
        return old;
    }
    _stale = false;
    const QImage picture = draw(pixels, scale);
    // A renderer on a graphics card draws the picture as one texture.
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    const int bandRows = software ? kBandRows : pixels.height();
    // Each band holds only the part of its rows that is not fully
    // transparent: a glow or a disc fades out well inside its square.
    QList<QRect> parts;
    for (int top = 0; top < pixels.height(); top += bandRows) {
        const QRect part = drawnPart(picture, QRect(0, top, pixels.width(), std::min(bandRows, pixels.height() - top)));
        if (!part.isEmpty()) parts.push_back(part);
    }
    if (parts.isEmpty()) {
        delete old;
        return nullptr;
    }
    // Another number of bands makes a new root: bands added under a root the
    // software renderer already draws crashed it while empty, and once whole
    // were drawn without the item's offset.
    QSGNode *root = old;
    if (!root || root->childCount() != parts.size()) {
        delete old;
        root = new QSGNode;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QSGImageNode *band = window()->createImageNode();
            band->setOwnsTexture(true);
            root->appendChildNode(band);
        }
    }
    auto part = parts.cbegin();
    for (QSGNode *node = root->firstChild(); node; node = node->nextSibling(), ++part) {
        auto *band = static_cast<QSGImageNode *>(node);
        // The node owns its texture and deletes the one it replaces.
        const QImage pixelsOfBand = *part == picture.rect() ? picture : picture.copy(*part);
        band->setTexture(window()->createTextureFromImage(pixelsOfBand, QQuickWindow::TextureHasAlphaChannel));
        band->setRect(QRectF(part->x() / scale, part->y() / scale, part->width() / scale, part->height() / scale));
        band->setFiltering(filtering);
    }
    return root;
}

#include "moc_banded_picture.cpp"
