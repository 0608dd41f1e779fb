#pragma once

// The delay cell of one node row: watches that node's delay alone (so a
// result arriving redraws this cell, never the list), and on a tap tests the
// node, waiting at most 10 s for it. The test runs on past the limit and
// still stores its result; the cell only stops showing its spinner.

#include "common/lifetime.h"
#include "providers/cells/derived_cell.h"

#include <QCoroTask>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class NodeSelectionPageModel;

class NodeDelayCell : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NodeDelayState)
    Q_PROPERTY(NodeSelectionPageModel *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString node READ node WRITE setNode NOTIFY nodeChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY testingChanged)
    Q_PROPERTY(Look look READ look NOTIFY delayChanged)
    Q_PROPERTY(int value READ value NOTIFY delayChanged)
    // The measured delay's colour, as the selector card's delay button shows it.
    Q_PROPERTY(QColor color READ color NOTIFY delayChanged)

public:
    static constexpr std::chrono::milliseconds kLimit{10'000};
    enum class Look { Untested, Running, Timeout, Fast, Medium, Slow };
    Q_ENUM(Look)

    explicit NodeDelayCell(QObject *parent = nullptr);
    ~NodeDelayCell() override;

    [[nodiscard]] NodeSelectionPageModel *page() const { return _page; }
    void setPage(NodeSelectionPageModel *page);
    [[nodiscard]] QString node() const { return _node; }
    void setNode(const QString &node);
    [[nodiscard]] bool testing() const { return _testing; }
    [[nodiscard]] Look look() const { return lookOf(_delay); }
    [[nodiscard]] QColor color() const;
    [[nodiscard]] int value() const { return _delay && *_delay > 0 ? int(*_delay) : 0; }

    // none: never tested; 0: running; negative: failed; else by milliseconds.
    [[nodiscard]] static Look lookOf(std::optional<qint64> delay);

    // Ignored while its own test runs.
    Q_INVOKABLE void test();

Q_SIGNALS:
    void pageChanged();
    void nodeChanged();
    void testingChanged();
    void delayChanged();

private:
    void rewatch();
    void readDelay();
    QCoro::Task<> run(QString node);

    QPointer<NodeSelectionPageModel> _page;
    QString _node;
    std::optional<Watch<Derived<std::optional<qint64>>>> _watch;
    QPropertyNotifier _notifier;
    std::optional<qint64> _delay;
    bool _testing = false;
    Lifetime _lifetime;
};
