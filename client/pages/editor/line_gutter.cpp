/*
 * Draws line numbers and fold triangles beside the text and turns a press on a row that starts a
 * block into a fold toggle. Painting and hit testing both go through visibleRows(), so a press is
 * matched against the same geometry that is drawn. The view supplies row positions and folded
 * state, the model the end of each block. follow() ties changes in either to a repaint and keeps
 * the digit count that neededWidth() reads.
 */
#include "pages/editor/line_gutter.h"

#include "pages/editor/code_view.h"
#include "pages/editor/editor_document.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

LineGutter::LineGutter(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    connect(this, &LineGutter::geometryInputsChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void LineGutter::setModel(EditorDocument *model) {
    if (_model == model) return;
    _model = model;
    follow();
    Q_EMIT modelChanged();
}

void LineGutter::setView(CodeView *view) {
    if (_view == view) return;
    _view = view;
    follow();
    Q_EMIT modelChanged();
}

void LineGutter::follow() {
    // Connections to the previous model or view must go first, or they would keep triggering
    // updates here.
    for (const auto &c : std::as_const(_watches)) disconnect(c);
    _watches.clear();
    const auto again = [this] {
        const int digits = _view ? int(QString::number(_view->lineCount()).size()) : 1;
        // The width is announced only when the digit count moves, as from 99 to 100 lines, so
        // ordinary edits cause no relayout.
        if (digits != _digits) {
            _digits = digits;
            Q_EMIT neededWidthChanged();
        }
        update();
    };
    if (_model) _watches.append(connect(_model, &EditorDocument::foldsChanged, this, again));
    if (_view) {
        _watches.append(connect(_view, &CodeView::rowsChanged, this, again));
        _watches.append(connect(_view, &CodeView::foldsChanged, this, again));
    }
    // A newly set view may already hold lines, so the count is taken at once.
    again();
}

void LineGutter::setFont(const QFont &font) {
    if (_font == font) return;
    _font = font;
    Q_EMIT geometryInputsChanged();
    Q_EMIT neededWidthChanged();
}

void LineGutter::setColor(const QColor &color) {
    if (_color == color) return;
    _color = color;
    Q_EMIT geometryInputsChanged();
}

void LineGutter::setMarkerColor(const QColor &color) {
    if (_markerColor == color) return;
    _markerColor = color;
    Q_EMIT geometryInputsChanged();
}

qreal LineGutter::neededWidth() const {
    const QFontMetricsF metrics(_font);
    // At least two digits are reserved, so going from 9 to 10 lines shifts nothing. If two nines
    // measure 15.3, the result is 16 + 12 + 20 = 48.
    return std::ceil(metrics.horizontalAdvance(QString(std::max(_digits, 2), u'9'))) + 12 + kMarkerWidth;
}

QList<LineGutter::Row> LineGutter::visibleRows() const {
    QList<Row> rows;
    if (!_view) return rows;
    const qreal shift = mapFromItem(_view, QPointF(0, 0)).y();
    for (const CodeView::Row &r : _view->visibleRows()) {
        Row row;
        row.line = r.line;
        row.y = r.y + shift;
        row.height = r.height;
        row.folded = r.folded;
        // A folded row keeps its marker even when the model is absent or lists no fold there, so
        // it can still be unfolded.
        row.foldStart = r.folded || (_model && _model->foldEnd(r.line) >= 0);
        if (row.y + row.height >= 0 && row.y < height()) rows.append(row);
    }
    return rows;
}

void LineGutter::mousePressEvent(QMouseEvent *event) {
    const qreal y = event->position().y();
    for (const Row &row : visibleRows()) {
        if (y < row.y || y >= row.y + row.height || !row.foldStart) continue;
        // An unfolded row with foldStart set implies a model, so _model is dereferenced only when
        // it exists.
        _view->toggleFold(row.line, row.folded ? row.line : _model->foldEnd(row.line));
        return event->accept();
    }
    event->ignore();
}

void LineGutter::paint(QPainter *painter) {
    painter->setFont(_font);
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal numbersWidth = width() - kMarkerWidth - 4;
    for (const Row &row : visibleRows()) {
        // Set again for each row, because drawing a triangle leaves the painter without a pen.
        painter->setPen(_color);
        painter->drawText(QRectF(0, row.y, numbersWidth, row.height), Qt::AlignRight | Qt::AlignVCenter,
                          QString::number(row.line + 1));
        if (!row.foldStart) continue;
        // A small triangle: pointing down where a block starts, right where it is folded.
        const qreal cx = width() - kMarkerWidth / 2;
        const qreal cy = row.y + row.height / 2;
        const qreal s = 4;
        QPolygonF triangle;
        if (row.folded)
            triangle << QPointF(cx - s / 2, cy - s) << QPointF(cx - s / 2, cy + s) << QPointF(cx + s / 2, cy);
        else triangle << QPointF(cx - s, cy - s / 2) << QPointF(cx + s, cy - s / 2) << QPointF(cx, cy + s / 2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(_markerColor);
        painter->drawPolygon(triangle);
    }
}
