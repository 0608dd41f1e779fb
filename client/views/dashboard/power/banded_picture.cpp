/*
 * Shows a picture that a subclass paints in draw(), kept as textures in the scene graph so that it
 * is painted again only when stale. The software renderer gets it cut into horizontal bands, other
 * renderers as one piece. A redraw or a new size marks it stale, while a change of smoothness
 * merely resets the filtering of the existing nodes.
 */
#include "views/dashboard/power/banded_picture.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <memory>

BandedPicture::BandedPicture(QQuickItem *parent) : QQuickItem(parent) {
    // Without this flag Qt Quick never calls updatePaintNode.
    setFlag(ItemHasContents);
    connect(this, &QQuickItem::smoothChanged, this, &QQuickItem::update);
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
    // Rounded up so that a fractional edge is covered: 33 units at scale 1.25 are 41.25, so 42
    // pixels.
    const QSize pixels(int(std::ceil(width() * scale)), int(std::ceil(height() * scale)));
    if (pixels.isEmpty()) {
        delete old;
        return nullptr;
    }
    auto *root = old ? old : new QSGNode;
    const auto filtering = smooth() ? QSGTexture::Linear : QSGTexture::Nearest;
    if (!_stale && old) {
        for (QSGNode *band = root->firstChild(); band; band = band->nextSibling())
            static_cast<QSGImageNode *>(band)->setFiltering(filtering);
        return root;
    }
    _stale = false;
    // Qt blocks the GUI thread during this call, so draw() can read the item's fields.
    const QImage picture = draw(pixels, scale);
    // A renderer on a graphics card draws the picture as one texture.
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    const int bandRows = software ? kBandRows : pixels.height();
    // Rounds up: 100 rows in bands of 32 would make 4 bands, the last with 4 rows.
    const int bands = (pixels.height() + bandRows - 1) / bandRows;
    while (root->childCount() > bands) {
        const std::unique_ptr<QSGNode> extra(root->lastChild());
        root->removeChildNode(extra.get());
    }
    while (root->childCount() < bands) {
        QSGImageNode *band = window()->createImageNode();
        band->setOwnsTexture(true);
        root->appendChildNode(band);
    }
    int top = 0;
    for (QSGNode *node = root->firstChild(); node; node = node->nextSibling(), top += bandRows) {
        auto *band = static_cast<QSGImageNode *>(node);
        const QRect rows(0, top, pixels.width(), std::min(bandRows, pixels.height() - top));
        // The node owns its texture and deletes the one it replaces.
        const QImage part = bands == 1 ? picture : picture.copy(rows);
        band->setTexture(window()->createTextureFromImage(part, QQuickWindow::TextureHasAlphaChannel));
        // Back from device pixels to item units, so that one texture pixel falls on one screen
        // pixel.
        band->setRect(QRectF(rows.x() / scale, rows.y() / scale, rows.width() / scale, rows.height() / scale));
        band->setFiltering(filtering);
    }
    return root;
}

#include "moc_banded_picture.cpp"
