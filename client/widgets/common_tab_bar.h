#pragma once

#include "widgets/frame_ticker.h"
#include "widgets/segmented_geometry.h"

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

class ClockTimer;

// The segmented control: equally wide text segments, one per value, with a
// thumb that springs behind the highlighted one. It is controlled: a tap
// reports the value through valueChanged and the thumb moves only when the
// caller passes that value back as groupValue. Press-and-hold (500 ms) or a
// horizontal move turns a press into a drag; a drag that starts on the thumb
// carries it from segment to segment.
//
// From the keyboard it is one Tab stop: Left and Right pick the neighbouring
// segment on screen, Home and End the first and last, skipping disabled ones;
// Space and Enter pick the segment the keyboard is on (useful while nothing is
// selected). CommonTabBar.qml gives it its accessibility tree, a page tab list
// with a tab per segment; this class is its QML type CommonTabBarItem.
class CommonTabBar : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(CommonTabBarItem)
    Q_DISABLE_COPY_MOVE(CommonTabBar)
    Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY valuesChanged)
    Q_PROPERTY(QStringList labels READ labels WRITE setLabels NOTIFY labelsChanged)
    // Glyph names of the icon font drawn before each label; an empty name (or none) draws the label alone.
    Q_PROPERTY(QStringList icons READ icons WRITE setIcons NOTIFY labelsChanged)
    Q_PROPERTY(QVariant groupValue READ groupValue WRITE setGroupValue NOTIFY groupValueChanged)
    Q_PROPERTY(QVariantList disabledValues READ disabledValues WRITE setDisabledValues NOTIFY disabledValuesChanged)
    Q_PROPERTY(QColor thumbColor READ thumbColor WRITE setThumbColor NOTIFY thumbColorChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor RESET resetTextColor NOTIFY textColorChanged)
    // The selected segment's label; unset: textColor.
    Q_PROPERTY(QColor selectedTextColor READ selectedTextColor WRITE setSelectedTextColor NOTIFY textColorChanged)
    Q_PROPERTY(double padding READ padding WRITE setPadding NOTIFY paddingChanged)
    Q_PROPERTY(
        Qt::LayoutDirection layoutDirection READ layoutDirection WRITE setLayoutDirection NOTIFY layoutDirectionChanged)
    // Observed state, for the views and checks that follow the control.
    Q_PROPERTY(int highlightedIndex READ highlightedIndex NOTIFY stateChanged)
    Q_PROPERTY(int pressedIndex READ pressedIndex NOTIFY stateChanged)
    Q_PROPERTY(bool thumbDragging READ thumbDragging NOTIFY stateChanged)
    // The press in progress has turned into a drag (moved, or held 500 ms).
    Q_PROPERTY(bool dragging READ dragging NOTIFY stateChanged)
    Q_PROPERTY(double thumbScale READ thumbScale NOTIFY frameChanged)
    Q_PROPERTY(QRectF thumbRect READ thumbRect NOTIFY frameChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY frameChanged)
    // The segment the keyboard is on (entry index), -1 for none.
    Q_PROPERTY(int focusedIndex READ focusedIndex NOTIFY stateChanged)
    // The entry whose value is groupValue, -1 for none.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY groupValueChanged)
    // Per entry: its rectangle in the control (QRectF) and whether it can be picked.
    Q_PROPERTY(QVariantList segmentRects READ segmentRects NOTIFY segmentsChanged)
    Q_PROPERTY(QVariantList segmentEnabled READ segmentEnabled NOTIFY segmentsChanged)

public:
    explicit CommonTabBar(QQuickItem *parent = nullptr);
    ~CommonTabBar() override;

    [[nodiscard]] QVariantList values() const { return _values; }
    void setValues(const QVariantList &values);
    [[nodiscard]] QStringList labels() const { return _labels; }
    void setLabels(const QStringList &labels);
    [[nodiscard]] QStringList icons() const { return _icons; }
    void setIcons(const QStringList &icons);
    [[nodiscard]] QVariant groupValue() const { return _groupValue; }
    void setGroupValue(const QVariant &value);
    [[nodiscard]] QVariantList disabledValues() const { return _disabledValues; }
    void setDisabledValues(const QVariantList &values);
    [[nodiscard]] QColor thumbColor() const { return _thumbColor; }
    void setThumbColor(const QColor &color);
    [[nodiscard]] QColor textColor() const;
    void setTextColor(const QColor &color);
    void resetTextColor();
    [[nodiscard]] QColor selectedTextColor() const { return _selectedTextColor; }
    void setSelectedTextColor(const QColor &color);
    [[nodiscard]] double padding() const { return _padding; }
    void setPadding(double padding);
    [[nodiscard]] Qt::LayoutDirection layoutDirection() const { return _direction; }
    void setLayoutDirection(Qt::LayoutDirection direction);

    // Entry indices (the caller's order); -1 for none.
    [[nodiscard]] int highlightedIndex() const { return indexOf(_highlightedValue); }
    [[nodiscard]] int pressedIndex() const { return indexOf(_pressedValue); }
    [[nodiscard]] bool thumbDragging() const;
    [[nodiscard]] bool dragging() const { return _gesture == Gesture::dragging; }
    [[nodiscard]] double thumbScale() const;
    // The thumb as painted last, in the control's coordinates; empty for none.
    [[nodiscard]] QRectF thumbRect() const;
    [[nodiscard]] bool animating() const;
    [[nodiscard]] int focusedIndex() const { return _focusedIndex; }
    [[nodiscard]] int selectedIndex() const { return indexOf(_groupValue); }
    [[nodiscard]] QVariantList segmentRects() const;
    [[nodiscard]] QVariantList segmentEnabled() const;

    // An accessibility tap on a segment: reports its value unless disabled.
    Q_INVOKABLE void activate(int index);

    // Per entry, in the control's coordinates.
    Q_INVOKABLE [[nodiscard]] QRectF segmentRect(int index) const;
    Q_INVOKABLE [[nodiscard]] double segmentOpacity(int index) const;
    Q_INVOKABLE [[nodiscard]] double segmentScale(int index) const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    // The user picked `value` (never a disabled one).
    void valueChanged(const QVariant &value);
    void valuesChanged();
    void labelsChanged();
    void groupValueChanged();
    void disabledValuesChanged();
    void thumbColorChanged();
    void textColorChanged();
    void paddingChanged();
    void layoutDirectionChanged();
    void stateChanged();
    void frameChanged();
    void segmentsChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Segment;
    enum class Gesture { idle, possible, dragging };

    [[nodiscard]] int indexOf(const QVariant &value) const;
    [[nodiscard]] bool isDisabled(const QVariant &value) const;
    [[nodiscard]] bool rightToLeft() const { return _direction == Qt::RightToLeft; }
    [[nodiscard]] QFont segmentFont(double weightMix) const;
    [[nodiscard]] QPointF toRow(QPointF p) const { return p - QPointF(_padding, _padding); }
    [[nodiscard]] std::optional<int> highlightedVisualIndex() const;

    void syncSegments();
    void relayout();
    void rebuild();
    void onFrame();
    void scheduleFrame();
    void updateThumb();

    // Gesture handlers, positions in the row's coordinates.
    [[nodiscard]] QVariant segmentForXPosition(double dx) const;
    void onDown(double dx);
    void onTapUp(double dx);
    void onUpdate(QPointF rowPos, QPointF controlPos);
    void onEnd();
    void onCancel();
    void onPressedChangedByGesture(const QVariant &value);
    void onHighlightChangedByGesture(const QVariant &value);
    void playThumbScaleAnimation(bool expanding);
    void finishGesture(bool tap);
    // The next enabled entry from `from` going `step` segments on screen.
    [[nodiscard]] int neighbour(int from, int step) const;
    void pickByKeyboard(int index);
    void syncFocusedIndex();

    QVariantList _values;
    QStringList _labels;
    QStringList _icons;
    QVariant _groupValue;
    QVariantList _disabledValues;
    QColor _thumbColor = Qt::white;
    std::optional<QColor> _textColor;
    QColor _selectedTextColor;
    double _padding = 0;
    Qt::LayoutDirection _direction;

    QVariant _highlightedValue;
    QVariant _pressedValue;
    std::optional<bool> _dragStartedOnHighlighted;
    bool _dragStartedOnDisabled = false;

    FrameTicker _ticker;
    SpringProgress _thumbController;
    std::optional<segmented::ThumbTravel> _thumbRectTween;
    SpringProgress _thumbScaleController;
    double _thumbScaleFrom = 1.0;
    double _thumbScaleTo = segmented::kPressedThumbScale;
    std::optional<QRectF> _currentThumbRect;  // row coordinates, unscaled
    QRectF _paintedThumb;                     // row coordinates, scaled

    std::vector<std::unique_ptr<Segment>> _segments;  // entry order
    QList<QRectF> _segmentRects;                      // visual order, row coordinates
    double _segmentWidth = 0;
    double _rowHeight = segmented::kMinRowHeight;

    int _focusedIndex = -1;
    bool _showFocus = false;  // focus arrived or moved by keyboard

    Gesture _gesture = Gesture::idle;
    QPointF _pressPos;
    std::unique_ptr<ClockTimer> _longPress;
};
