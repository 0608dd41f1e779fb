/*
 * Lets the user pick a colour by pointer or keyboard and paints the picker. Hue in degrees, and
 * saturation and value in 0..1, are the working state; both input paths change these and then call
 * handleChange, which builds the colour, signals it and repaints. A press chooses the square or
 * the ring, and that choice holds until release. Colours set from outside replace the current one
 * but set the working state only at the start, so the thumbs follow the user afterwards.
 */
#include "widgets/color_palette.h"

#include "widgets/theme.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

ColorPalette::ColorPalette(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // A QQuickItem accepts no mouse buttons by default, so without this no press would arrive.
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(true);
    setCursor(QCursor(Qt::PointingHandCursor));
}

void ColorPalette::keyPressEvent(QKeyEvent *event) {
    const bool big = event->modifiers() & Qt::ShiftModifier;
    const double step = big ? 0.1 : 0.01;
    const double turn = big ? 30 : 5;
    switch (event->key()) {
    case Qt::Key_Left:
        _saturation = std::clamp(_saturation - step, 0.0, 1.0);
        break;
    case Qt::Key_Right:
        _saturation = std::clamp(_saturation + step, 0.0, 1.0);
        break;
    case Qt::Key_Down:
        _value = std::clamp(_value - step, 0.0, 1.0);
        break;
    case Qt::Key_Up:
        _value = std::clamp(_value + step, 0.0, 1.0);
        break;
    case Qt::Key_PageUp:
        // Wraps past the top: 358 + 5 becomes 3.
        _hue = std::fmod(_hue + turn, 360.0);
        break;
    case Qt::Key_PageDown:
        // fmod keeps the sign of its first operand, so a full turn is added first: 2 - 5 + 360
        // gives 357 rather than -3.
        _hue = std::fmod(_hue - turn + 360.0, 360.0);
        break;
    default:
        // Passes other keys on to the parent item and leaves the focus ring as it was.
        event->ignore();
        return;
    }
    _showFocus = true;
    event->accept();
    handleChange();
}

void ColorPalette::focusInEvent(QFocusEvent *event) {
    QQuickPaintedItem::focusInEvent(event);
    // The ring appears only when focus came by Tab or Shift+Tab; focus by other means stays
    // unmarked until a handled key is pressed.
    _showFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void ColorPalette::focusOutEvent(QFocusEvent *event) {
    QQuickPaintedItem::focusOutEvent(event);
    _showFocus = false;
    update();
}

void ColorPalette::setColor(const QColor &color) {
    // Setting the same colour again sends no signal, which also stops a two-way binding from
    // echoing.
    if (color == _color) return;
    _color = color;
    // The components come from the first colour only: later outside changes
    // must not move the thumbs under the user's pointer.
    if (!_initialised) {
        _initialised = true;
        // hsvHueF is -1 for greys, which have no hue; the clamp turns that into 0.
        _hue = std::max(0.0, double(color.hsvHueF()) * 360.0);
        _saturation = color.hsvSaturationF();
        _value = color.valueF();
    }
    Q_EMIT colorChanged();
    update();
}

void ColorPalette::handleChange() {
    // Alpha is carried over from the current colour, as neither the square nor the ring holds it.
    // A hue of 360 folds to 0.
    const QColor next =
        QColor::fromHsvF(float(std::fmod(_hue, 360.0) / 360.0), float(_saturation), float(_value), _color.alphaF());
    // Once the user has chosen, a colour from outside no longer resets the thumbs.
    _initialised = true;
    if (next != _color) {
        _color = next;
        Q_EMIT colorChanged();
    }
    // Repaints even if the colour is equal, since the thumbs are drawn from the components and may
    // have moved.
    update();
}

void ColorPalette::onStart(QPointF position) {
    const PaletteGeometry g(size());
    const QPointF d = position - g.center;
    const auto hit = g.hitTest(d);
    _inSquare = hit == PaletteGeometry::Hit::square;
    _onRing = hit == PaletteGeometry::Hit::ring;
    if (hit == PaletteGeometry::Hit::none) return;
    if (_inSquare) {
        _saturation = g.saturationAt(d);
        _value = g.valueAt(d);
    } else {
        _hue = PaletteGeometry::vectorToHue(d);
    }
    handleChange();
}

void ColorPalette::onUpdate(QPointF position) {
    const PaletteGeometry g(size());
    const QPointF d = position - g.center;
    // Goes by the shape chosen at the press, without a new hit test, so a drag that strays outside
    // it still changes the same components.
    if (_inSquare) {
        _onRing = false;
        _saturation = g.saturationAt(d);
        _value = g.valueAt(d);
    } else if (_onRing) {
        _inSquare = false;
        _hue = PaletteGeometry::vectorToHue(d);
    } else {
        return;
    }
    handleChange();
}

void ColorPalette::onEnd() { _inSquare = _onRing = false; }

void ColorPalette::mousePressEvent(QMouseEvent *event) {
    _showFocus = false;
    onStart(event->position());
}
void ColorPalette::mouseMoveEvent(QMouseEvent *event) { onUpdate(event->position()); }
void ColorPalette::mouseReleaseEvent(QMouseEvent *) { onEnd(); }

void ColorPalette::paint(QPainter *p) {
    const PaletteGeometry g(size());
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF square(g.center.x() - g.squareHalf, g.center.y() - g.squareHalf, 2 * g.squareHalf, 2 * g.squareHalf);
    QPainterPath squarePath;
    squarePath.addRoundedRect(square, 4, 4);
    // Two layers make the square: white to the pure hue across, then transparent to black
    // downwards. For red, the middle is (255, 128, 128) darkened by half to about (128, 64, 64),
    // which is saturation 0.5 and value 0.5.
    QLinearGradient across(square.topLeft(), square.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, QColor::fromHsvF(float(_hue / 360.0), 1, 1));
    p->fillPath(squarePath, across);
    QLinearGradient down(square.topLeft(), square.bottomLeft());
    down.setColorAt(0, Qt::transparent);
    down.setColorAt(1, Qt::black);
    p->fillPath(squarePath, down);

    auto ringThumb = [p](QPointF at, double radius) {
        p->setBrush(Qt::NoBrush);
        // The wider black circle under the white one leaves a dark rim 1 wide on both sides, so
        // the thumb shows on light and dark colours.
        p->setPen(QPen(Qt::black, 5));
        p->drawEllipse(at, radius, radius);
        p->setPen(QPen(Qt::white, 3));
        p->drawEllipse(at, radius, radius);
    };
    ringThumb(g.shadeThumb(_saturation, _value), 12);

    // One short arc per degree; each starts half a degree past its hue and
    // sweeps backwards so neighbours overlap and leave no seams.
    const double r = g.ringCenterRadius;
    const QRectF arcBox(g.center.x() - r, g.center.y() - r, 2 * r, 2 * r);
    for (int i = 0; i < 360; ++i) {
        p->setPen(
            QPen(QColor::fromHsvF(float(i / 360.0), 1, 1), PaletteGeometry::kTrackWidth, Qt::SolidLine, Qt::FlatCap));
        // QPainter angles run counter-clockwise; the ring's run clockwise.
        p->drawArc(arcBox, int(-(i - 0.5) * 16), int(1.5 * 16));
    }
    // Drawn after the arcs, which would otherwise cover it.
    ringThumb(g.trackThumb(_hue), 14);

    // Where the keyboard is, while it is in use: a ring around the picker.
    if (_showFocus && hasActiveFocus()) {
        // 3 outside the track's outer edge; the pen, 2 wide, leaves a gap of 2 between them.
        const double outer = r + PaletteGeometry::kTrackWidth / 2 + 3;
        p->setPen(QPen(Theme::instance().scheme()->primary(), 2));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(g.center, outer, outer);
    }
}

#include "moc_color_palette.cpp"
