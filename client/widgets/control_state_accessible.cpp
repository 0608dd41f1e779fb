#include "widgets/control_state_accessible.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QQuickItem>

namespace {

// Qt Quick's interface for the item, answering for it but for the item's
// disabled state and the order of its actions. The item may be enabled and
// disabled at any time, so each answer looks again.
class ControlState final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ControlState(QAccessibleInterface *inner, QQuickItem *item) : _inner(inner), _item(item) {}
    ~ControlState() override { QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(_inner)); }
    ControlState(const ControlState &) = delete;
    ControlState &operator=(const ControlState &) = delete;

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
    QAccessible::State state() const override {
        QAccessible::State s = _inner->state();
        // An item is enabled only while all its parents are: isEnabled()
        // answers for the whole chain.
        if (_item && !_item->isEnabled()) {
            s.disabled = true;
            s.focusable = false;
            s.focused = false;
        }
        return s;
    }
    QColor foregroundColor() const override { return _inner->foregroundColor(); }
    QColor backgroundColor() const override { return _inner->backgroundColor(); }
    void virtual_hook(int id, void *data) override { _inner->virtual_hook(id, data); }
    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return _inner->actionInterface() ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
        return _inner->interface_cast(type);
    }

    // The actions: the item's own, each once, with its press first and
    // moving the keyboard to it last, so the first (what a reader does on
    // "activate") is what a click does (a radio or a switch would list its
    // toggle first).
    QStringList actionNames() const override {
        QStringList names = innerActions()->actionNames();
        names.removeDuplicates();
        const QString setFocus = QAccessibleActionInterface::setFocusAction();
        if (names.size() > 1 && names.removeAll(setFocus) > 0) names.append(setFocus);
        const QString press = QAccessibleActionInterface::pressAction();
        if (names.removeAll(press) > 0) names.prepend(press);
        return names;
    }
    QString localizedActionName(const QString &name) const override {
        return innerActions()->localizedActionName(name);
    }
    QString localizedActionDescription(const QString &name) const override {
        return innerActions()->localizedActionDescription(name);
    }
    void doAction(const QString &name) override { innerActions()->doAction(name); }
    QStringList keyBindingsForAction(const QString &name) const override {
        return innerActions()->keyBindingsForAction(name);
    }

private:
    [[nodiscard]] QAccessibleActionInterface *innerActions() const { return _inner->actionInterface(); }

    // Lives in the accessibility cache beside this one, and goes with this one.
    QAccessibleInterface *_inner;
    QPointer<QQuickItem> _item;
};

bool g_asking = false;

QAccessibleInterface *controlStateFactory(const QString &, QObject *object) {
    auto *item = qobject_cast<QQuickItem *>(object);
    if (g_asking || item == nullptr) return nullptr;
    // Qt Quick's own interface (or another wrapper's), asked for as anyone
    // would ask for it; this factory stands aside meanwhile.
    g_asking = true;
    QAccessibleInterface *inner = QAccessible::queryAccessibleInterface(object);
    g_asking = false;

    if (inner == nullptr) return nullptr;
    return new ControlState(inner, item);
}

}  // namespace

void ControlStateAccessible::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&controlStateFactory);
}
