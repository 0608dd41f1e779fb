#pragma once

// An item that shows a picture it draws itself, as a painted item does, but
// in bands of at most 64 pixel rows, each a node of its own. Without a
// graphics card the software renderer blits each node that a frame touches,
// and a blit that is smoothed, translucent, transformed or clipped to more
// than one rectangle goes line by line; from 96 lines on, the raster engine
// hands such a blit to worker threads in parts, and the hand-offs cost many
// times the blit (the power button's rings, redrawn at every step of their motion,
// took a tenth of the idle window's processor time that way). No band gets
// there, and a change redraws only the bands it touches. Other renderers draw
// the picture as one texture. A band keeps only the part of its rows that
// holds something (a glow or a disc fades out well inside its square), and a
// band with nothing in it is left out. The picture is drawn again when the subclass
// asks for it and when the size changes; a smooth item's bands are filtered
// as a painted item's picture is.
//
// Unlike a painted item, whose picture the software renderer keeps twice (its
// node's and its texture's) and paints whether or not it is shown, the
// picture is held once, and only while the item is visible and not fully
// transparent: a hidden one lets its picture go and draws it again when it
// shows (a focus ring, a press highlight, a page not in view).

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class BandedPicture : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_DISABLE_COPY_MOVE(BandedPicture)

public:
    static constexpr int kBandRows = 64;

protected:
    explicit BandedPicture(QQuickItem *parent = nullptr);

    // The picture for the item's size in device pixels, `scale` of them to
    // a unit: premultiplied, `pixels` large.
    [[nodiscard]] virtual QImage draw(QSize pixels, qreal scale) const = 0;
    // A clear picture of that size, for a draw to paint on.
    [[nodiscard]] static QImage clearPicture(QSize pixels);
    // The picture is drawn again for the next frame.
    void redraw();

    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    // Visible, and not fully transparent of itself.
    [[nodiscard]] bool shown() const { return isVisible() && opacity() > 0; }
    void showingChanged();

    bool _stale = true;
    bool _wasShown = false;
};
