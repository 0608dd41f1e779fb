#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Grid;

// The spans a child of the grid asks for, attached as Grid.crossAxisCellCount
// and Grid.mainAxisCellCount (0 or unset: one column, natural height).
class GridItem final : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_DISABLE_COPY_MOVE(GridItem)
    Q_PROPERTY(int crossAxisCellCount READ crossAxisCellCount WRITE setCrossAxisCellCount NOTIFY spansChanged)
    Q_PROPERTY(int mainAxisCellCount READ mainAxisCellCount WRITE setMainAxisCellCount NOTIFY spansChanged)

public:
    explicit GridItem(QObject *parent);

    [[nodiscard]] int crossAxisCellCount() const { return _crossAxisCellCount.value_or(0); }
    void setCrossAxisCellCount(int count);
    [[nodiscard]] int mainAxisCellCount() const { return _mainAxisCellCount.value_or(0); }
    void setMainAxisCellCount(int count);

    [[nodiscard]] std::optional<int> crossSpan() const { return _crossAxisCellCount; }
    [[nodiscard]] std::optional<int> mainSpan() const { return _mainAxisCellCount; }

Q_SIGNALS:
    void spansChanged();

private:
    std::optional<int> _crossAxisCellCount;
    std::optional<int> _mainAxisCellCount;
};

// Masonry columns for QML (named so as not to shadow QtQuick's Grid): children
// flow top to bottom, left to right, each into the highest free place. The
// grid's implicit height is its content; a smaller height clips the children.
class Grid : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(MasonryGrid)
    QML_ATTACHED(GridItem)
    Q_DISABLE_COPY_MOVE(Grid)
    Q_PROPERTY(int crossAxisCount READ crossAxisCount WRITE setCrossAxisCount NOTIFY crossAxisCountChanged)
    Q_PROPERTY(double mainAxisSpacing READ mainAxisSpacing WRITE setMainAxisSpacing NOTIFY mainAxisSpacingChanged)
    Q_PROPERTY(double crossAxisSpacing READ crossAxisSpacing WRITE setCrossAxisSpacing NOTIFY crossAxisSpacingChanged)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY laidOut)
    Q_PROPERTY(bool overflow READ overflow NOTIFY laidOut)
    Q_PROPERTY(int layoutCount READ layoutCount NOTIFY laidOut)

public:
    explicit Grid(QQuickItem *parent = nullptr);

    static GridItem *qmlAttachedProperties(QObject *object);

    [[nodiscard]] int crossAxisCount() const { return _crossAxisCount; }
    void setCrossAxisCount(int count);
    [[nodiscard]] double mainAxisSpacing() const { return _mainAxisSpacing; }
    void setMainAxisSpacing(double spacing);
    [[nodiscard]] double crossAxisSpacing() const { return _crossAxisSpacing; }
    void setCrossAxisSpacing(double spacing);
    [[nodiscard]] double contentHeight() const { return _contentHeight; }
    [[nodiscard]] bool overflow() const { return _overflow; }
    // How many layouts ran: a setter given its current value adds none.
    [[nodiscard]] int layoutCount() const { return _layoutCount; }

    // Lays the children out now instead of before the next frame.
    Q_INVOKABLE void forceLayout();

Q_SIGNALS:
    void crossAxisCountChanged();
    void mainAxisSpacingChanged();
    void crossAxisSpacingChanged();
    void laidOut();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    void componentComplete() override;

private:
    void scheduleLayout();
    void performLayout();
    void watch(QQuickItem *child);
    [[nodiscard]] QList<QQuickItem *> placedChildren() const;

    int _crossAxisCount = 1;
    double _mainAxisSpacing = 0;
    double _crossAxisSpacing = 0;
    double _contentHeight = 0;
    bool _overflow = false;
    bool _laying = false;
    int _layoutCount = 0;
};
