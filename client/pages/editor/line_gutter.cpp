#include "pages/editor/line_gutter.h"

#include "pages/editor/editor_document.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

LineGutter::LineGutter(QQuickItem *parent) : QQuickPaintedItem(parent) {
    connect(this, &LineGutter::geometryInputsChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void LineGutter::setModel(EditorDocument *model) {
    if (_model == model) return;
    _model = model;
    follow();
    Q_EMIT modelChanged();
}

void LineGutter::follow() {
    for (const auto &c : std::as_const(_watches)) disconnect(c);
    _watches.clear();
    if (!_model) return;
    const auto again = [this] {
        QTextDocument *doc = _model ? _model->textDocument() : nullptr;
        const int digits = doc ? int(QString::number(doc->blockCount()).size()) : 1;
        if (digits != _digits) {
            _digits = digits;
            Q_EMIT neededWidthChanged();
        }
        update();
    };
    _watches.append(connect(_model, &EditorDocument::foldsChanged, this, again));
    _watches.append(connect(_model, &EditorDocument::documentChanged, this, [this, again] {
        follow();
        again();
    }));
    if (QTextDocument *doc = _model->textDocument()) {
        _watches.append(connect(doc, &QTextDocument::blockCountChanged, this, again));
        // The layout moves rows when a line wraps anew or text is laid out.
        _watches.append(connect(doc->documentLayout(), &QAbstractTextDocumentLayout::update, this, again));
    }
    again();
}

void LineGutter::setTextTop(qreal y) {
    if (qFuzzyCompare(_textTop, y)) return;
    _textTop = y;
    Q_EMIT geometryInputsChanged();
}

void LineGutter::setContentY(qreal y) {
    if (qFuzzyCompare(_contentY + 1, y + 1)) return;
    _contentY = y;
    Q_EMIT geometryInputsChanged();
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
    return std::ceil(metrics.horizontalAdvance(QString(std::max(_digits, 2), u'9'))) + 12 + kMarkerWidth;
}

QList<LineGutter::Row> LineGutter::visibleRows() const {
    QList<Row> rows;
    QTextDocument *doc = _model ? _model->textDocument() : nullptr;
    if (!doc) return rows;
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    // The first line in view, found by the layout rather than by walking
    // every line above it.
    const qreal top = _contentY - _textTop;
    const int position = layout->hitTest(QPointF(0, std::max<qreal>(0, top)), Qt::FuzzyHit);
    QTextBlock block = doc->findBlock(std::max(position, 0));
    // A wrapped line that starts above the view still shows its number.
    while (block.isValid() && block.previous().isValid() && layout->blockBoundingRect(block).top() > top)
        block = block.previous();
    for (; block.isValid(); block = block.next()) {
        if (!block.isVisible()) continue;
        const QRectF box = layout->blockBoundingRect(block);
        const qreal y = box.top() + _textTop - _contentY;
        if (y > height()) break;
        Row row;
        row.line = block.blockNumber();
        row.y = y;
        const QTextLayout *lines = block.layout();
        row.height = lines && lines->lineCount() > 0 ? lines->lineAt(0).height() : box.height();
        const int end = _model->foldEnd(row.line);
        row.foldStart = end >= 0;
        if (y + box.height() >= 0) rows.append(row);
    }
    return rows;
}

void LineGutter::paint(QPainter *painter) {
    painter->setFont(_font);
    const qreal numbersWidth = width() - kMarkerWidth - 4;
    for (const Row &row : visibleRows()) {
        painter->setPen(_color);
        painter->drawText(QRectF(0, row.y, numbersWidth, row.height), Qt::AlignRight | Qt::AlignVCenter,
                          QString::number(row.line + 1));
        if (!row.foldStart) continue;
        // A small triangle pointing down: a block starts here.
        const qreal cx = width() - kMarkerWidth / 2;
        const qreal cy = row.y + row.height / 2;
        const qreal s = 4;
        QPolygonF triangle;
        triangle << QPointF(cx - s, cy - s / 2) << QPointF(cx + s, cy - s / 2) << QPointF(cx, cy + s / 2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(_markerColor);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->drawPolygon(triangle);
    }
}
