#include "widgets/banded_picture.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <memory>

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
    const int bands = (pixels.height() + bandRows - 1) / bandRows;
    // Another number of bands makes a new root: bands added under a root the
    // software renderer already draws crashed it while empty, and once whole
    // were drawn without the item's offset.
    QSGNode *root = old;
    if (!root || root->childCount() != bands) {
        delete old;
        root = new QSGNode;
        for (int i = 0; i < bands; ++i) {
            QSGImageNode *band = window()->createImageNode();
            band->setOwnsTexture(true);
            root->appendChildNode(band);
        }
    }
    int top = 0;
    for (QSGNode *node = root->firstChild(); node; node = node->nextSibling(), top += bandRows) {
        auto *band = static_cast<QSGImageNode *>(node);
        const QRect rows(0, top, pixels.width(), std::min(bandRows, pixels.height() - top));
        // The node owns its texture and deletes the one it replaces.
        const QImage part = bands == 1 ? picture : picture.copy(rows);
        band->setTexture(window()->createTextureFromImage(part, QQuickWindow::TextureHasAlphaChannel));
        band->setRect(QRectF(rows.x() / scale, rows.y() / scale, rows.width() / scale, rows.height() / scale));
        band->setFiltering(filtering);
    }
    return root;
}

#include "moc_banded_picture.cpp"
