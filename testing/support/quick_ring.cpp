#include "support/quick_ring.h"

#include "support/quick_view.h"

#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace pelko::testing::quick {

namespace {

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb rgb) {
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

QImage drawn(QQuickWindow &window) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return window.grabWindow().convertToFormat(QImage::Format_RGB32);
}

// The keyboard on `sink`, a stop of its own: a list that takes the keyboard
// back when it falls on no control (the store's orders) lets it go there.
void elsewhere(QQuickItem &sink) {
    sink.setActiveFocusOnTab(true);
    sink.forceActiveFocus(Qt::OtherFocusReason);
}

}  // namespace

void focusFromKeyboard(QQuickWindow &window, QQuickItem &control) {
    // An item of no look first: focus given again for a new reason keeps the
    // old one, and the window's own content item never lets it go.
    QQuickItem sink(window.contentItem());
    elsewhere(sink);
    control.forceActiveFocus(Qt::TabFocusReason);
}

namespace {

// The window with the keyboard on an item of no look, so no ring is drawn.
QImage drawnUnfocused(QQuickWindow &window) {
    QQuickItem sink(window.contentItem());
    elsewhere(sink);
    return drawn(window);
}

}  // namespace

double contrast(unsigned rgbA, unsigned rgbB) {
    const double a = luminance(rgbA);
    const double b = luminance(rgbB);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QString RingLook::describe() const {
    return QStringLiteral("%1 of %2 outline pixels at the contrast asked, best %3:1")
        .arg(strong)
        .arg(perimeter)
        .arg(best, 0, 'f', 2);
}

RingLook ringLook(QQuickWindow &window, QQuickItem &control, double ratio) {
    const QImage ringed = drawn(window);
    const QImage plain = drawnUnfocused(window);
    focusFromKeyboard(window, control);
    RingLook look;
    if (plain.isNull() || plain.size() != ringed.size()) return look;
    const qreal dpr = ringed.devicePixelRatio();
    const QRectF scene = control.mapRectToScene(control.boundingRect());
    look.perimeter = int(2 * (scene.width() + scene.height()) * dpr);
    const QRect area =
        QRectF(scene.topLeft() * dpr, scene.size() * dpr).toAlignedRect().adjusted(-6, -6, 6, 6) & ringed.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(plain.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(ringed.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (a[x] == b[x]) continue;
            const double c = contrast(a[x], b[x]);
            look.best = std::max(look.best, c);
            if (c >= ratio) ++look.strong;
        }
    }
    return look;
}

QStringList faintRings(QQuickWindow &window, QQuickItem &part, const std::function<void()> &arrive, double ratio) {
    QList<QQuickItem *> controls;
    QList<QQuickItem *> pending{&part};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible() || qFuzzyIsNull(item->opacity())) continue;
        if (item->activeFocusOnTab() && item->isEnabled()) controls.append(item);
        pending.append(item->childItems());
    }
    QStringList out;
    for (QQuickItem *control : controls) {
        focusFromKeyboard(window, *control);
        arrive();
        const QRectF place = control->mapRectToScene(control->boundingRect());
        if (!QRectF(QPointF(0, 0), window.size()).contains(place)) continue;
        const RingLook look = ringLook(window, *control, ratio);
        if (!look.seen())
            out.append(QStringLiteral("%1 at %2,%3: %4")
                           .arg(itemName(*control))
                           .arg(place.x())
                           .arg(place.y())
                           .arg(look.describe()));
    }
    return out;
}

}  // namespace pelko::testing::quick
