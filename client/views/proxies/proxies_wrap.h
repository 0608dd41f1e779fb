#pragma once

// A wrap of cards or chips: as many to a line as the width holds, a gap
// between cards and another between lines, each line at the start or in the
// middle. Qt Quick's Flow has one spacing for both and no centred lines.

#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

struct WrapPlacement {
    // Top left of each piece, in the order given.
    QList<QPointF> positions;
    double width = 0;   // of the widest line
    double height = 0;  // of all lines and the gaps between them
};

struct WrapSpacing {
    double spacing = 0;     // between pieces of a line
    double runSpacing = 0;  // between lines
    bool centred = false;
    bool rightToLeft = false;
};

// Lines fill from the start in the given order; a piece wider than the whole
// width has a line of its own. A line is as high as its highest piece, whose
// tops are aligned.
[[nodiscard]] WrapPlacement placeInWrap(const QList<QSizeF> &sizes, double width, WrapSpacing spacing);

class ProxiesWrap : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)
    Q_PROPERTY(double runSpacing READ runSpacing WRITE setRunSpacing NOTIFY layoutChanged)
    Q_PROPERTY(bool centred READ centred WRITE setCentred NOTIFY layoutChanged)
    // Bound to the inherited `LayoutMirroring.enabled`: lines fill from the right.
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY layoutChanged)

public:
    explicit ProxiesWrap(QQuickItem *parent = nullptr);

    [[nodiscard]] double spacing() const { return _spacing.spacing; }
    void setSpacing(double spacing);
    [[nodiscard]] double runSpacing() const { return _spacing.runSpacing; }
    void setRunSpacing(double runSpacing);
    [[nodiscard]] bool centred() const { return _spacing.centred; }
    void setCentred(bool centred);
    [[nodiscard]] bool rightToLeft() const { return _spacing.rightToLeft; }
    void setRightToLeft(bool rightToLeft);

Q_SIGNALS:
    void layoutChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    void changed();
    void watch(QQuickItem *child);

    WrapSpacing _spacing;
};
