#include "widgets/control_state_accessible.h"

#include "widgets/forwarding_accessible.h"
#include "widgets/quick_accessible_tree.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QQuickItem>

namespace {

// Qt Quick's interface for the item, answering for it but for the item's
// disabled state, the order of its actions, and where and whether it is
// seen: Qt Quick ignores the lists and pagers that clip an item, so a row
// scrolled under the bottom bar was read out with the rows in view. The item
// may change at any time, so each answer looks again.
class ControlState final : public ForwardingAccessible, public QAccessibleActionInterface {
public:
    ControlState(QAccessibleInterface *inner, QQuickItem *item) : ForwardingAccessible(inner), _item(item) {}

    QAccessible::State state() const override {
        QAccessible::State s = ForwardingAccessible::state();
        // An item is enabled only while all its parents are: isEnabled()
        // answers for the whole chain.
        if (_item && !_item->isEnabled()) {
            s.disabled = true;
            s.focusable = false;
            s.focused = false;
        }
        if (_item) QuickAccessibleTree::markUnseen(_item, s);
        return s;
    }
    QRect rect() const override { return _item ? QuickAccessibleTree::screenRect(_item) : QRect(); }
    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return inner().actionInterface() ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
        return ForwardingAccessible::interface_cast(type);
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
    [[nodiscard]] QAccessibleActionInterface *innerActions() const { return inner().actionInterface(); }

    QPointer<QQuickItem> _item;
};

bool g_asking = false;

QAccessibleInterface *controlStateFactory(const QString &, QObject *object) {
    auto *item = qobject_cast<QQuickItem *>(object);
    if (g_asking || item == nullptr) return nullptr;
    // Qt Quick's own interface, or another wrapper's.
    QAccessibleInterface *inner = askOtherFactories(g_asking, object);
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
