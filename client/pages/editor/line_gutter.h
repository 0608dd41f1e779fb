#pragma once

// The editor's gutter: each line's number beside the first row of its text,
// wrapped lines taking as many rows as the text does, and a fold marker on
// every line that starts a block. Only the lines in view
// are drawn, found from the document's layout, so a long profile scrolls as
// cheaply as a short one. Qt Quick's TextEdit draws hidden blocks and keeps
// their height, so the markers show where blocks start but fold nothing.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class EditorDocument;

class LineGutter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("pages/editor/editor_document.h")
    Q_PROPERTY(EditorDocument *model READ model WRITE setModel NOTIFY modelChanged)
    // Where the text's first row starts, in this item's coordinates, before
    // scrolling: the text item's top padding.
    Q_PROPERTY(qreal textTop READ textTop WRITE setTextTop NOTIFY geometryInputsChanged)
    Q_PROPERTY(qreal contentY READ contentY WRITE setContentY NOTIFY geometryInputsChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY geometryInputsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY geometryInputsChanged)
    Q_PROPERTY(QColor markerColor READ markerColor WRITE setMarkerColor NOTIFY geometryInputsChanged)
    // The width the numbers need, the marker column included.
    Q_PROPERTY(qreal neededWidth READ neededWidth NOTIFY neededWidthChanged)

public:
    static constexpr qreal kMarkerWidth = 20;

    explicit LineGutter(QQuickItem *parent = nullptr);

    [[nodiscard]] EditorDocument *model() const { return _model; }
    void setModel(EditorDocument *model);
    [[nodiscard]] qreal textTop() const { return _textTop; }
    void setTextTop(qreal y);
    [[nodiscard]] qreal contentY() const { return _contentY; }
    void setContentY(qreal y);
    [[nodiscard]] QFont font() const { return _font; }
    void setFont(const QFont &font);
    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &color);
    [[nodiscard]] QColor markerColor() const { return _markerColor; }
    void setMarkerColor(const QColor &color);
    [[nodiscard]] qreal neededWidth() const;

    struct Row {
        int line = 0;      // from 0
        qreal y = 0;       // top of its first row, in this item
        qreal height = 0;  // of its first row
        bool foldStart = false;
        bool operator==(const Row &) const = default;
    };
    // The lines in view, in order.
    [[nodiscard]] QList<Row> visibleRows() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void modelChanged();
    void geometryInputsChanged();
    void neededWidthChanged();

private:
    void follow();

    QPointer<EditorDocument> _model;
    qreal _textTop = 0;
    qreal _contentY = 0;
    QFont _font;
    QColor _color;
    QColor _markerColor;
    int _digits = 1;
    QList<QMetaObject::Connection> _watches;
};
