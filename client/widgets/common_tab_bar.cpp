/*
 * Turns mouse and key input on a row of equal segments into value reports, and paints the row from
 * animated state. Setters and gesture handlers change the model (the values, the group value, the
 * highlighted and the pressed value); rebuild() then gives each segment new animation targets, and
 * updateThumb() places the thumb. While something moves, the ticker calls onFrame(), which
 * advances the animations, asks for a repaint and stops the ticker once they rest. Picks leave
 * through valueChanged, and _groupValue is written in setGroupValue() alone. Entry indices follow
 * the caller's list while _segmentRects follows the screen, so mirrored() stands between the two.
 * Geometry is kept in row coordinates, with the padding added on the way out.
 */
#include "widgets/common_tab_bar.h"

#include "widgets/icon_font.h"
#include "widgets/superellipse_path.h"

#include "common/clock.h"
#include "widgets/theme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace segmented;

namespace {

constexpr int kLongPressMs = 500;
constexpr int kFadeMs = 470;
constexpr int kTextStyleMs = 200;
constexpr double kPressedOpacity = 0.2;
constexpr double kFontSize = 13;
constexpr double kIconSize = 18;
constexpr double kIconGap = 6;
// Built with fromRgba so that the alpha byte counts: 0x73 is 115 of 255, about 0.45. The QColor
// constructor that takes a QRgb would make it opaque.
const QColor kDisabledText = QColor::fromRgba(0x737A7A7A);

// "None" is an invalid variant; QML's null counts as none too.
QVariant normalized(const QVariant &v) { return v.isNull() ? QVariant() : v; }

// Two "none" values are equal, and "none" differs from every valid value; only two valid variants
// reach the == comparison.
bool same(const QVariant &a, const QVariant &b) {
    if (a.isValid() != b.isValid()) return false;
    return !a.isValid() || a == b;
}

// The outline and the thumb take the continuous corner of every other card.
QPainterPath roundedShape(const QRectF &rect, double radius) {
    return superellipsePath(rect, CornerRadii::all(radius));
}

// Blends each channel on its own, alpha included: t = 0 gives a, t = 1 gives b. Halfway from an
// opaque colour to kDisabledText the alpha is about 0.73, so a label grows fainter as it turns
// grey.
QColor mix(const QColor &a, const QColor &b, double t) {
    const auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                            float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
}

}  // namespace

// The animation state of one entry. It is tied to the value and not to an index, so syncSegments()
// can carry it over when the list changes.
struct CommonTabBar::Segment {
    QVariant value;
    SpringProgress pressScale;
    double scaleFrom = 1.0;
    double scaleTo = kPressedThumbScale;
    // The direction last asked of the press scale: true for shrunk, false for full size. rebuild()
    // restarts the spring only when this flips, so repeated calls leave a running spring alone.
    bool scalesContent = false;
    EasedValue opacity{1.0, kFadeMs, easeCurve()};
    EasedValue weight{0.0, kTextStyleMs, easeCurve()};    // 0 = 500, 1 = 600
    EasedValue disabled{0.0, kTextStyleMs, easeCurve()};  // 1 = the disabled grey

    // pressScale is progress from 0 to its end, not a scale: at progress 0 the content has
    // scaleFrom, at 1 it has scaleTo.
    [[nodiscard]] double contentScale() const { return scaleFrom + (scaleTo - scaleFrom) * pressScale.value(); }
    [[nodiscard]] bool isRunning() const {
        return pressScale.isRunning() || opacity.isRunning() || weight.isRunning() || disabled.isRunning();
    }
};

CommonTabBar::CommonTabBar(QQuickItem *parent)
    : QQuickPaintedItem(parent), _direction(QGuiApplication::layoutDirection()), _ticker([this] { onFrame(); }) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(true);
    // A press held without moving becomes a drag here. onDown() has already run for it, so only
    // the gesture state changes; the release then goes to onEnd() instead of onTapUp().
    _longPress = Clock::instance().createTimer([this] {
        if (_gesture != Gesture::possible) return;
        _gesture = Gesture::dragging;
        // Keeps an ancestor such as a Flickable from taking the mouse over once the drag has
        // begun.
        setKeepMouseGrab(true);
        Q_EMIT stateChanged();
    });
    connect(&Theme::instance(), &Theme::textScaleChanged, this, [this] { relayout(); });
    connect(Theme::instance().scheme(), &ColorSchemeObject::changed, this, [this] {
        // With no colour of its own, textColor() reads the scheme, so its value has changed as
        // well. An explicit colour is unaffected and needs no signal.
        if (!_textColor) Q_EMIT textColorChanged();
        update();
    });
    relayout();
}

// Defined here because the header only forward-declares Segment and ClockTimer, and unique_ptr
// needs the complete types to delete them.
CommonTabBar::~CommonTabBar() = default;

void CommonTabBar::setValues(const QVariantList &values) {
    if (values == _values) return;
    _values = values;
    // The segments must match the new list before rebuild() walks them, and relayout() must have
    // made the new rectangles before the thumb is aimed at one.
    syncSegments();
    relayout();
    rebuild();
    syncFocusedIndex();
    Q_EMIT valuesChanged();
    Q_EMIT segmentsChanged();
}

void CommonTabBar::setLabels(const QStringList &labels) {
    if (labels == _labels) return;
    _labels = labels;
    relayout();
    Q_EMIT labelsChanged();
}

void CommonTabBar::setIcons(const QStringList &icons) {
    if (icons == _icons) return;
    _icons = icons;
    relayout();
    Q_EMIT labelsChanged();
}

void CommonTabBar::setGroupValue(const QVariant &value) {
    const QVariant v = normalized(value);
    const bool changed = !same(v, _groupValue);
    _groupValue = v;
    if (changed) Q_EMIT groupValueChanged();
    // QML may set the properties in any order, so until the component is complete the highlight
    // just follows along. componentComplete() then builds the segments at rest, and nothing
    // animates on first show.
    if (!isComponentComplete()) {
        _highlightedValue = v;
        return;
    }
    if (changed) syncFocusedIndex();
    // While the thumb is dragged the drag's own end reports the result.
    if (thumbDragging()) return;
    // Tested apart from `changed`: a highlight that a drag has already moved to this value needs
    // no second spring, while one that has strayed from an unchanged group value is brought back.
    if (!same(_highlightedValue, v)) {
        _thumbController.restart(_ticker.ensureRunning());
        // Dropping the old travel makes updateThumb(), reached through rebuild(), start a new one
        // from where the thumb is now. The highlight has to be set before that call, as it decides
        // the target.
        _thumbRectTween.reset();
        _highlightedValue = v;
        rebuild();
    }
}

void CommonTabBar::setDisabledValues(const QVariantList &values) {
    if (values == _disabledValues) return;
    _disabledValues = values;
    rebuild();
    syncFocusedIndex();
    Q_EMIT disabledValuesChanged();
    Q_EMIT segmentsChanged();
}

void CommonTabBar::setThumbColor(const QColor &color) {
    if (color == _thumbColor) return;
    _thumbColor = color;
    update();
    Q_EMIT thumbColorChanged();
}

QColor CommonTabBar::textColor() const { return _textColor.value_or(Theme::instance().scheme()->onSurface()); }

void CommonTabBar::setTextColor(const QColor &color) {
    // An unset optional equals no colour, so even the scheme's current colour is stored when set
    // explicitly. From then on the text stops following the scheme, until resetTextColor().
    if (_textColor == color) return;
    _textColor = color;
    update();
    Q_EMIT textColorChanged();
}

void CommonTabBar::setSelectedTextColor(const QColor &color) {
    if (_selectedTextColor == color) return;
    _selectedTextColor = color;
    update();
    Q_EMIT textColorChanged();
}

void CommonTabBar::resetTextColor() {
    if (!_textColor) return;
    _textColor.reset();
    update();
    Q_EMIT textColorChanged();
}

void CommonTabBar::setPadding(double padding) {
    if (padding == _padding) return;
    _padding = padding;
    relayout();
    Q_EMIT paddingChanged();
}

void CommonTabBar::setLayoutDirection(Qt::LayoutDirection direction) {
    if (direction == _direction) return;
    _direction = direction;
    // No relayout is needed: the rectangles are in screen order and stay where they are, and only
    // the mapping from entries to them is mirrored.
    rebuild();
    Q_EMIT segmentsChanged();
    Q_EMIT layoutDirectionChanged();
}

// True from a press on the highlighted, enabled segment until the gesture ends. The optional is
// empty between presses, so the disabled flag left over from the last press has no effect then.
bool CommonTabBar::thumbDragging() const {
    return _dragStartedOnHighlighted.value_or(false) && !_dragStartedOnDisabled;
}

double CommonTabBar::thumbScale() const {
    return _thumbScaleFrom + (_thumbScaleTo - _thumbScaleFrom) * _thumbScaleController.value();
}

QRectF CommonTabBar::thumbRect() const {
    // A missing thumb is tested first, since translating the null rectangle by the padding would
    // give it a position.
    return _paintedThumb.isNull() ? QRectF() : _paintedThumb.translated(_padding, _padding);
}

bool CommonTabBar::animating() const { return _ticker.state() == QAbstractAnimation::Running; }

QRectF CommonTabBar::segmentRect(int index) const {
    if (index < 0 || index >= _segmentRects.size()) return {};
    return _segmentRects[mirrored(index, int(_segmentRects.size()), rightToLeft())].translated(_padding, _padding);
}

double CommonTabBar::segmentOpacity(int index) const {
    return index >= 0 && index < int(_segments.size()) ? _segments[index]->opacity.value() : 0;
}

double CommonTabBar::segmentScale(int index) const {
    return index >= 0 && index < int(_segments.size()) ? _segments[index]->contentScale() : 0;
}

QVariantList CommonTabBar::segmentRects() const {
    QVariantList rects;
    for (int i = 0; i < int(_values.size()); ++i) rects.append(segmentRect(i));
    return rects;
}

QVariantList CommonTabBar::segmentEnabled() const {
    QVariantList enabled;
    for (const QVariant &v : _values) enabled.append(!isDisabled(v));
    return enabled;
}

// Reports the value and leaves the selection to the caller. Unlike a tap or a key press, it also
// reports the entry that is already selected.
void CommonTabBar::activate(int index) {
    if (index < 0 || index >= int(_values.size()) || isDisabled(_values[index])) return;
    Q_EMIT valueChanged(_values[index]);
}

// The keyboard starts on the selected segment, or the first that can be picked.
void CommonTabBar::syncFocusedIndex() {
    int next = selectedIndex();
    if (next < 0 || isDisabled(_values[next])) {
        next = -1;
        for (int i = 0; i < int(_values.size()) && next < 0; ++i)
            if (!isDisabled(_values[i])) next = i;
    }
    if (next == _focusedIndex) return;
    _focusedIndex = next;
    update();
    Q_EMIT stateChanged();
}

// Entry indices run against the screen under right-to-left text, so a step
// on screen is a step the other way through the entries.
int CommonTabBar::neighbour(int from, int step) const {
    const int n = int(_values.size());
    const int entryStep = rightToLeft() ? -step : step;
    // `from` itself is not tried, so -1 and n serve as starting points just outside the list. With
    // 4 entries, from = -1 and an entry step of 1 tries 0, 1, 2, 3.
    for (int i = from + entryStep; i >= 0 && i < n; i += entryStep)
        if (!isDisabled(_values[i])) return i;
    // With no enabled entry that way, the keyboard stays where it is; starting from outside the
    // list the result is -1, which pickByKeyboard() ignores.
    return from >= 0 && from < n ? from : -1;
}

void CommonTabBar::pickByKeyboard(int index) {
    if (index < 0) return;
    _showFocus = true;
    // The focus moves before the value is reported, so a caller that passes the value back from
    // its handler finds syncFocusedIndex() with nothing to change. If the caller declines the
    // value, the focus still stays on the new segment.
    if (index != _focusedIndex) {
        _focusedIndex = index;
        Q_EMIT stateChanged();
    }
    update();
    if (!same(_values[index], _groupValue)) Q_EMIT valueChanged(_values[index]);
}

void CommonTabBar::keyPressEvent(QKeyEvent *event) {
    const int n = int(_values.size());
    // Keys are passed on while the thumb is held, so that the keyboard and the drag do not both
    // pick a value.
    if (n == 0 || thumbDragging()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        pickByKeyboard(neighbour(_focusedIndex, -1));
        break;
    case Qt::Key_Right:
        pickByKeyboard(neighbour(_focusedIndex, 1));
        break;
    case Qt::Key_Home:
        // The step is flipped under right-to-left because neighbour() flips it again: -1 becomes
        // an entry step of 1, so the search starts at entry 0 in both directions. End mirrors this
        // from n.
        pickByKeyboard(neighbour(-1, rightToLeft() ? -1 : 1));
        break;
    case Qt::Key_End:
        pickByKeyboard(neighbour(n, rightToLeft() ? 1 : -1));
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pickByKeyboard(_focusedIndex);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void CommonTabBar::focusInEvent(QFocusEvent *event) {
    QQuickPaintedItem::focusInEvent(event);
    const Qt::FocusReason r = event->reason();
    // Focus gained by a click shows no ring. The first navigation key turns it on in
    // pickByKeyboard(), and the next press turns it off.
    _showFocus = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
    update();
}

void CommonTabBar::focusOutEvent(QFocusEvent *event) {
    QQuickPaintedItem::focusOutEvent(event);
    _showFocus = false;
    update();
}

int CommonTabBar::indexOf(const QVariant &value) const {
    if (!value.isValid()) return -1;
    return int(_values.indexOf(value));
}

bool CommonTabBar::isDisabled(const QVariant &value) const {
    return value.isValid() && _disabledValues.contains(value);
}

std::optional<int> CommonTabBar::highlightedVisualIndex() const {
    const int i = highlightedIndex();
    if (i < 0) return std::nullopt;
    return mirrored(i, int(_values.size()), rightToLeft());
}

QFont CommonTabBar::segmentFont(double weightMix) const {
    QFont font = Theme::instance().bodyMedium();
    // Rounded to whole pixels, since setPixelSize takes an int: a text scale of 1.3 gives 16.9, so
    // 17. The lower bound of 1 is there because Qt rejects sizes of zero or less.
    font.setPixelSize(std::max(1, int(std::lround(kFontSize * Theme::instance().textScaleFactor()))));
    font.setWeight(QFont::Weight(std::lround(500 + 100 * weightMix)));
    return font;
}

// Segments keep their animation state by value, so a new list keeps the
// fades and scales of the values it still holds.
void CommonTabBar::syncSegments() {
    std::vector<std::unique_ptr<Segment>> next;
    next.reserve(_values.size());
    for (const QVariant &value : std::as_const(_values)) {
        // Reused segments are moved out, which leaves null pointers behind. The test for `s` skips
        // those, so when a value occurs twice the second entry gets a segment of its own.
        auto found =
            std::find_if(_segments.begin(), _segments.end(), [&](const auto &s) { return s && same(s->value, value); });
        if (found != _segments.end()) {
            next.push_back(std::move(*found));
            continue;
        }
        auto segment = std::make_unique<Segment>();
        segment->value = value;
        const bool highlighted = same(value, _highlightedValue);
        // A new segment is created already in its end state, so it appears without fading or
        // scaling in. Segments that were kept get their new targets from rebuild().
        segment->scalesContent = highlighted && same(value, _pressedValue) && thumbDragging() && !isDisabled(value);
        segment->pressScale.set(segment->scalesContent ? 1 : 0);
        segment->weight = EasedValue(highlighted ? 1 : 0, kTextStyleMs, easeCurve());
        segment->disabled = EasedValue(isDisabled(value) ? 1 : 0, kTextStyleMs, easeCurve());
        next.push_back(std::move(segment));
    }
    _segments = std::move(next);
}

void CommonTabBar::relayout() {
    const int n = int(_values.size());
    QList<double> widths, heights;
    // Measured at the heavier weight of the highlighted label, so that moving the highlight never
    // changes the layout.
    const QFontMetricsF metrics(segmentFont(1));
    for (int i = 0; i < n; ++i) {
        const QString label = i < _labels.size() ? _labels[i] : _values[i].toString();
        const bool withIcon = !_icons.value(i).isEmpty();
        widths.append(metrics.horizontalAdvance(label) + (withIcon ? kIconSize + kIconGap : 0));
        heights.append(withIcon ? std::max(metrics.height(), kIconSize) : metrics.height());
    }
    const double natural = n > 0 ? segmentWidth(widths, 0, std::numeric_limits<double>::infinity()) : 0;
    _rowHeight = rowHeight(heights);
    // Comes before width() is read: an item with no explicit width takes on the implicit one here.
    // That can call relayout() again through geometryChange(); the nested call sets the same size,
    // so it goes no deeper.
    setImplicitSize(n * natural + totalSeparatorWidth(n) + 2 * _padding, _rowHeight + 2 * _padding);
    const double available = width() > 0 ? width() - 2 * _padding : n * natural + totalSeparatorWidth(n);
    _segmentWidth = n > 0 ? std::max(0.0, segmentWidth(widths, available, available)) : 0;
    _segmentRects = segmented::segmentRects(n, _segmentWidth, _rowHeight);
    Q_EMIT segmentsChanged();
    // Labels are centred in the row, so their common baseline aligns the bar
    // with text beside it.
    if (n > 0) setBaselineOffset(_padding + (_rowHeight - metrics.height()) / 2 + metrics.ascent());
    scheduleFrame();
}

void CommonTabBar::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move leaves the layout as it is, because the rectangles are relative to the item.
    if (newGeometry.size() != oldGeometry.size()) relayout();
}

void CommonTabBar::componentComplete() {
    QQuickPaintedItem::componentComplete();
    _highlightedValue = _groupValue;
    // Segments made while properties arrived start over at rest.
    _segments.clear();
    syncSegments();
    relayout();
    rebuild();
    syncFocusedIndex();
}

// Brings every segment to what the current state asks of it, animating the
// differences.
void CommonTabBar::rebuild() {
    const int now = _ticker.ensureRunning();
    const bool dragging = thumbDragging();
    for (const auto &s : _segments) {
        const bool highlighted = same(s->value, _highlightedValue);
        const bool pressed = same(s->value, _pressedValue);
        const bool enabled = !isDisabled(s->value);
        // Only a pressed segment that is enabled and not under the thumb dims; a press on the
        // thumb shows as a scale instead.
        s->opacity.animateTo(pressed && !highlighted && enabled ? kPressedOpacity : 1.0, now);
        s->weight.animateTo(highlighted ? 1 : 0, now);
        s->disabled.animateTo(enabled ? 0 : 1, now);
        const bool scales = pressed && highlighted && dragging && enabled;
        if (scales != s->scalesContent) {
            // Reads the current scale before scaleTo and the spring change, so a reversal midway
            // goes on from the size on screen. Between 1 and 0.9, say, a half-done shrink grows
            // back from 0.95.
            s->scaleFrom = s->contentScale();
            s->scaleTo = scales ? kPressedThumbScale : 1.0;
            s->scalesContent = scales;
            s->pressScale.restart(now);
        }
    }
    Q_EMIT stateChanged();
    scheduleFrame();
}

void CommonTabBar::onFrame() {
    const int now = _ticker.now();
    _thumbController.advance(now);
    _thumbScaleController.advance(now);
    bool segmentsMoved = false;
    for (const auto &s : _segments) {
        // Asked before advancing: an animation that ends in this frame is no longer running
        // afterwards, but its last step still has to be painted.
        segmentsMoved = segmentsMoved || s->isRunning();
        s->pressScale.advance(now);
        s->opacity.advance(now);
        s->weight.advance(now);
        s->disabled.advance(now);
    }
    const bool running = _thumbController.isRunning() || _thumbScaleController.isRunning() ||
                         std::any_of(_segments.begin(), _segments.end(), [](const auto &s) { return s->isRunning(); });
    // A thumb scale with no thumb to show costs no paint.
    updateThumb();
    if (segmentsMoved || !_paintedThumb.isNull()) update();
    // Stopped before frameChanged goes out, so that listeners reading `animating` on the last
    // frame get false.
    if (!running) _ticker.stop();
    Q_EMIT frameChanged();
}

// The thumb only repaints: layout never runs for an animation frame.
void CommonTabBar::scheduleFrame() {
    updateThumb();
    update();
}

// Derives the thumb from the highlighted segment, the travel and the press scale. At rest it sits
// right on its target, so a relayout moves it without animation; a running spring takes it there
// from its last unscaled position.
void CommonTabBar::updateThumb() {
    const auto visual = highlightedVisualIndex();
    if (!visual || *visual >= _segmentRects.size()) {
        _currentThumbRect.reset();
        _paintedThumb = QRectF();
        return;
    }
    const QRectF target = thumbTarget(_segmentRects[*visual]);
    // The start is the last thumb position fitted to the present row, or the target itself when
    // there is none, so a thumb that has just appeared does not fly in.
    const auto start = [&] { return moveThumbRectInBound(_currentThumbRect, _segmentRects).value_or(target); };
    if (!_thumbController.isRunning()) {
        _thumbRectTween.reset();
    } else if (!_thumbRectTween) {
        _thumbRectTween = ThumbTravel{start(), target, 0};
    } else if (_thumbRectTween->end != target) {
        // The row moved under a running travel: head for the new target over
        // the rest of the spring, from where the thumb is now.
        _thumbRectTween = ThumbTravel{start(), target, _thumbController.value()};
    }
    const QRectF rect = _thumbRectTween ? _thumbRectTween->at(_thumbController.value()) : target;
    // The unscaled rectangle is the one remembered. Starting the next travel from the scaled one
    // would count the press scale twice.
    _currentThumbRect = rect;
    _paintedThumb = scaledThumb(rect, thumbScale(), locationOf(*visual, int(_segmentRects.size())));
}

void CommonTabBar::paint(QPainter *painter) {
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The clip is set in item coordinates, before the painter is moved by the padding; everything
    // after that is drawn in row coordinates.
    painter->setClipPath(roundedShape(QRectF(0, 0, width(), height()), kOutlineRadius));
    painter->translate(_padding, _padding);

    if (!_paintedThumb.isNull()) {
        const QRectF rim = _paintedThumb.adjusted(-kThumbRimGrowth, -kThumbRimGrowth, kThumbRimGrowth, kThumbRimGrowth);
        painter->fillPath(roundedShape(rim, kThumbRadius + kThumbRimGrowth), QColor::fromRgba(0x0A000000));
        painter->fillPath(roundedShape(_paintedThumb, kThumbRadius), _thumbColor);
    }

    const int n = int(_segments.size());
    const QColor base = textColor();
    const int selected = selectedIndex();
    for (int i = 0; i < n && i < _segmentRects.size(); ++i) {
        const Segment &s = *_segments[i];
        const int visual = mirrored(i, n, rightToLeft());
        const QRectF area = _segmentRects[visual];
        const QRectF content = area.adjusted(kSegmentPadding / 2, 0, -kSegmentPadding / 2, 0);
        const double scale = s.contentScale();
        QPointF anchor(content.center().x(), content.center().y());
        const Location location = locationOf(rightToLeft() ? n - 1 - i : i, n);
        // The outer segments scale about their outer edge and the others about their centre, so
        // the content at the ends of the row keeps its distance from the outline.
        if (location == Location::leftmost) anchor.setX(content.left());
        if (location == Location::rightmost) anchor.setX(content.right());

        painter->save();
        painter->setOpacity(s.opacity.value());
        // Scales about the anchor, which itself stays put: at a scale of 0.9, a point 10 to its
        // right ends up 9 to its right.
        painter->translate(anchor);
        painter->scale(scale, scale);
        painter->translate(-anchor);
        painter->setFont(segmentFont(s.weight.value()));
        // The colour follows the group value while the weight follows the highlight. During a
        // thumb drag the label under the thumb turns heavier at once, but takes the selected
        // colour only when the caller accepts the value.
        const QColor pen = i == selected && _selectedTextColor.isValid() ? _selectedTextColor : base;
        painter->setPen(mix(pen, kDisabledText, s.disabled.value()));
        const QString label = i < _labels.size() ? _labels[i] : s.value.toString();
        const QString icon = _icons.value(i);
        if (icon.isEmpty()) {
            painter->drawText(area, Qt::AlignCenter | Qt::TextSingleLine, label);
        } else {
            // The icon leads the label in reading order: on its left, or on
            // its right where the layout runs right to left.
            const double textWidth = std::min(painter->fontMetrics().horizontalAdvance(label),
                                              int(std::max(0.0, area.width() - kIconSize - kIconGap)));
            // Icon, gap and text are centred as one block. In a segment from 0 to 100 with a text
            // 40 wide, left = 50 - 64 / 2 = 18: the icon starts at 18 and the text at 42. Right to
            // left, the text starts at 18 and the icon at 64. Both end at 82.
            const double left = area.center().x() - (kIconSize + kIconGap + textWidth) / 2;
            const double iconLeft = rightToLeft() ? left + textWidth + kIconGap : left;
            const double textLeft = rightToLeft() ? left : left + kIconSize + kIconGap;
            painter->drawText(QRectF(textLeft, area.top(), textWidth, area.height()),
                              Qt::AlignCenter | Qt::TextSingleLine, label);
            painter->setFont(iconFont(int(kIconSize)));
            painter->drawText(QRectF(iconLeft, area.center().y() - kIconSize / 2, kIconSize, kIconSize),
                              Qt::AlignCenter | Qt::TextSingleLine, icon);
        }
        painter->restore();
    }

    // Where the keyboard is, while it is in use. On the thumb the ring takes
    // the colour of the label drawn there: a thumb filled with the primary
    // colour hid a primary ring.
    if (_showFocus && hasActiveFocus() && _focusedIndex >= 0 && _focusedIndex < n && n <= _segmentRects.size()) {
        // The pen is 2 wide and reaches 1 beyond its path, so an inset of 1.5 leaves the ring half
        // a unit inside the segment.
        const QRectF area = _segmentRects[mirrored(_focusedIndex, n, rightToLeft())].adjusted(1.5, 1.5, -1.5, -1.5);
        const QColor onThumb = _selectedTextColor.isValid() ? _selectedTextColor : base;
        painter->setPen(QPen(_focusedIndex == selected ? onThumb : Theme::instance().scheme()->primary(), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(roundedShape(area, kThumbRadius - 1));
    }
}

QVariant CommonTabBar::segmentForXPosition(double dx) const {
    if (_segmentRects.isEmpty() || _values.isEmpty()) return {};
    // Takes the closest segment and not the one hit, so a drag that leaves the row at either side
    // still yields the segment at that end.
    const int visual = closestSegmentIndex(_segmentRects, dx);
    const int index = mirrored(visual, int(_values.size()), rightToLeft());
    return index >= 0 && index < _values.size() ? _values[index] : QVariant();
}

void CommonTabBar::onPressedChangedByGesture(const QVariant &value) {
    if (same(value, _pressedValue)) return;
    _pressedValue = value;
    rebuild();
}

void CommonTabBar::onHighlightChangedByGesture(const QVariant &value) {
    if (same(value, _highlightedValue)) return;
    _highlightedValue = value;
    _thumbController.restart(_ticker.ensureRunning());
    _thumbRectTween.reset();
    rebuild();
}

void CommonTabBar::playThumbScaleAnimation(bool expanding) {
    // Reads the present scale before the spring restarts, so letting go halfway through the shrink
    // grows the thumb back without a jump.
    _thumbScaleFrom = thumbScale();
    _thumbScaleTo = expanding ? 1.0 : kPressedThumbScale;
    _thumbScaleController.restart(_ticker.ensureRunning());
    scheduleFrame();
}

void CommonTabBar::onDown(double dx) {
    const QVariant v = segmentForXPosition(dx);
    // Both flags are set first, because thumbDragging() depends on them and rebuild() asks it
    // whether the pressed content should shrink.
    _dragStartedOnHighlighted = same(v, _highlightedValue);
    _dragStartedOnDisabled = isDisabled(v);
    if (_dragStartedOnDisabled) return;
    onPressedChangedByGesture(v);
    if (thumbDragging()) playThumbScaleAnimation(false);
    rebuild();
}

void CommonTabBar::onTapUp(double dx) {
    // A tap on the thumb picks nothing; mouseReleaseEvent() calls onCancel() next, which lets the
    // thumb grow back.
    if (thumbDragging()) return;
    const QVariant v = segmentForXPosition(dx);
    onPressedChangedByGesture({});
    if (!same(v, _groupValue) && !isDisabled(v)) Q_EMIT valueChanged(v);
}

void CommonTabBar::onUpdate(QPointF rowPos, QPointF controlPos) {
    if (_dragStartedOnDisabled) return;
    const QVariant v = segmentForXPosition(rowPos.x());
    // Over a disabled segment the state stays as it was. With A, B and C and B disabled, a thumb
    // dragged from A stays on A while the pointer crosses B, and travels to C once the pointer is
    // nearest to C.
    if (isDisabled(v)) return;
    if (thumbDragging()) {
        onPressedChangedByGesture(v);
        onHighlightChangedByGesture(v);
        return;
    }
    // A drag that began off the thumb moves only the pressed mark. Too far from the control the
    // mark is cleared, so a release there picks nothing; coming back sets it again.
    onPressedChangedByGesture(hasDraggedTooFar(size(), controlPos) ? QVariant() : v);
}

void CommonTabBar::onEnd() {
    const QVariant pressed = _pressedValue;
    std::optional<QVariant> report;
    if (thumbDragging()) {
        playThumbScaleAnimation(true);
        if (!same(_highlightedValue, _groupValue)) report = _highlightedValue;
    } else if (pressed.isValid()) {
        // The thumb sets off before the value is reported. When the caller passes the same value
        // back, setGroupValue() finds the highlight already there and does not restart the spring.
        onHighlightChangedByGesture(pressed);
        if (!same(_highlightedValue, _groupValue)) report = _highlightedValue;
    }
    _dragStartedOnHighlighted.reset();
    onPressedChangedByGesture({});
    rebuild();
    // Reported last, with the drag state already cleared: setGroupValue() leaves the highlight
    // alone while thumbDragging() is true, so an answer given from inside the handler would
    // otherwise not move the thumb.
    if (report) Q_EMIT valueChanged(*report);
}

void CommonTabBar::onCancel() {
    if (thumbDragging()) playThumbScaleAnimation(true);
    _dragStartedOnHighlighted.reset();
    onPressedChangedByGesture({});
    rebuild();
}

void CommonTabBar::mousePressEvent(QMouseEvent *event) {
    if (_showFocus) {
        _showFocus = false;
        update();
    }
    // A further press during a gesture is swallowed, so that it does not reset the press position
    // or the drag flags.
    if (_gesture != Gesture::idle) {
        event->accept();
        return;
    }
    const QPointF row = toRow(event->position());
    // A press that lands outside the segments, or one arriving mid-drag, is not ours.
    if (thumbDragging() || !hitChild(_segmentRects, row)) {
        event->ignore();
        return;
    }
    _gesture = Gesture::possible;
    _pressPos = event->position();
    _longPress->start(std::chrono::milliseconds(kLongPressMs), false);
    onDown(row.x());
    event->accept();
}

void CommonTabBar::mouseMoveEvent(QMouseEvent *event) {
    if (_gesture == Gesture::idle) return;
    const QPointF pos = event->position();
    if (_gesture == Gesture::possible) {
        const double threshold = QGuiApplication::styleHints()->startDragDistance();
        const QPointF moved = pos - _pressPos;
        // Movement in any direction counts. With a drag distance of 10, a move of (6, 8) is
        // exactly 10 long and remains a press, while (8, 8) is about 11.3 and becomes a drag.
        if (std::abs(moved.x()) <= threshold && std::hypot(moved.x(), moved.y()) <= threshold) return;
        _gesture = Gesture::dragging;
        _longPress->stop();
        setKeepMouseGrab(true);
    }
    onUpdate(toRow(pos), pos);
}

void CommonTabBar::mouseReleaseEvent(QMouseEvent *event) {
    const Gesture gesture = _gesture;
    // Set to idle before the handlers run, so code reacting to their signals sees no drag, and an
    // ungrab that follows the release returns early in mouseUngrabEvent().
    _gesture = Gesture::idle;
    _longPress->stop();
    setKeepMouseGrab(false);
    if (gesture == Gesture::possible) {
        // onTapUp() has to come first, as it needs the drag flags to recognise a press on the
        // thumb; onCancel() then clears them and undoes the press effects.
        onTapUp(toRow(event->position()).x());
        onCancel();
    } else if (gesture == Gesture::dragging) {
        onEnd();
    }
}

// The mouse was taken away in mid-gesture, by a Flickable for example. The press is undone and
// nothing is reported, though a thumb already dragged to another segment keeps that highlight.
void CommonTabBar::mouseUngrabEvent() {
    if (_gesture == Gesture::idle) return;
    _gesture = Gesture::idle;
    _longPress->stop();
    setKeepMouseGrab(false);
    onCancel();
}

#include "moc_common_tab_bar.cpp"
