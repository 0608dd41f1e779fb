#pragma once

// The editor's gutter: each line's number beside the first row of its text,
// wrapped lines taking as many rows as the text does, and a fold marker on
// every line that starts a block (pointing right while the block is folded).
// A press on a marker folds or unfolds its block. The rows come from the text
// view, which knows which lines are on screen.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class EditorDocument;
class CodeView;

class LineGutter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("pages/editor/editor_document.h")
    Q_MOC_INCLUDE("pages/editor/code_view.h")
    Q_PROPERTY(EditorDocument *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(CodeView *view READ view WRITE setView NOTIFY modelChanged)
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
    [[nodiscard]] CodeView *view() const { return _view; }
    void setView(CodeView *view);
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
        bool folded = false;
        bool operator==(const Row &) const = default;
    };
    // The lines in view, in order.
    [[nodiscard]] QList<Row> visibleRows() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void modelChanged();
    void geometryInputsChanged();
    void neededWidthChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void follow();

    QPointer<EditorDocument> _model;
    QPointer<CodeView> _view;
    QFont _font;
    QColor _color;
    QColor _markerColor;
    int _digits = 1;
    QList<QMetaObject::Connection> _watches;
};
