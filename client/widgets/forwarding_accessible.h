#pragma once

#include <QAccessible>
#include <QAccessibleInterface>

// An accessible interface that answers with another's answers: the base of
// the program's wrappers around Qt Quick's own interfaces, each of which
// changes one or two answers and passes the rest through.
class ForwardingAccessible : public QAccessibleInterface {
public:
    explicit ForwardingAccessible(QAccessibleInterface *inner) : _inner(inner) {}
    ~ForwardingAccessible() override { QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(_inner)); }
    ForwardingAccessible(const ForwardingAccessible &) = delete;
    ForwardingAccessible &operator=(const ForwardingAccessible &) = delete;

    bool isValid() const override { return _inner->isValid(); }
    QObject *object() const override { return _inner->object(); }
    QWindow *window() const override { return _inner->window(); }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override {
        return _inner->relations(match);
    }
    QAccessibleInterface *focusChild() const override { return _inner->focusChild(); }
    QAccessibleInterface *childAt(int x, int y) const override { return _inner->childAt(x, y); }
    QAccessibleInterface *parent() const override { return _inner->parent(); }
    QAccessibleInterface *child(int index) const override { return _inner->child(index); }
    int childCount() const override { return _inner->childCount(); }
    int indexOfChild(const QAccessibleInterface *child) const override { return _inner->indexOfChild(child); }
    QString text(QAccessible::Text t) const override { return _inner->text(t); }
    void setText(QAccessible::Text t, const QString &text) override { _inner->setText(t, text); }
    QRect rect() const override { return _inner->rect(); }
    QAccessible::Role role() const override { return _inner->role(); }
    QAccessible::State state() const override { return _inner->state(); }
    QColor foregroundColor() const override { return _inner->foregroundColor(); }
    QColor backgroundColor() const override { return _inner->backgroundColor(); }
    void virtual_hook(int id, void *data) override { _inner->virtual_hook(id, data); }
    void *interface_cast(QAccessible::InterfaceType type) override { return _inner->interface_cast(type); }

protected:
    [[nodiscard]] QAccessibleInterface &inner() const { return *_inner; }

private:
    // Lives in the accessibility cache beside this one, and goes with this one.
    QAccessibleInterface *_inner;
};

// The interface the other factories (Qt Quick's own among them) make for
// `object`, asked for as anyone would ask for it, while the asking factory
// stands aside (`asking` is that factory's own flag).
QAccessibleInterface *askOtherFactories(bool &asking, QObject *object);
