/*
 * Flattens a window's accessibility tree into a list of plain values that can be searched or
 * printed. The recursive walk copies what it needs from each interface, so the list stays usable
 * after the interfaces change or vanish. The lookups return pointers into the list they are given,
 * which must therefore outlive the result.
 */
#include "support/accessible_tree.h"

#include <QQuickItem>
#include <QWindow>

namespace pelko::testing::a11y {

void activate() { QAccessible::setActive(true); }

namespace {

void walk(QAccessibleInterface *iface, QList<Node> &out, int depth) {
    // Deep enough for any page; a cycle in a broken tree ends here.
    if (!iface || depth > 80) return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child || !child->isValid()) continue;
        Node node;
        if (const QObject *object = child->object()) node.objectName = object->objectName();
        node.role = child->role();
        node.name = child->text(QAccessible::Name);
        node.description = child->text(QAccessible::Description);
        const QAccessible::State state = child->state();
        node.checked = state.checked;
        node.focused = state.focused;
        node.focusable = state.focusable;
        // A node is added before its children, which gives the depth-first order. The window
        // itself is never added, only what lies below it.
        out.append(node);
        walk(child, out, depth + 1);
    }
}

}  // namespace

QList<Node> tree(QWindow &window) {
    QList<Node> out;
    walk(QAccessible::queryAccessibleInterface(&window), out, 0);
    return out;
}

const Node *byObjectName(const QList<Node> &nodes, const QString &objectName) {
    for (const Node &n : nodes)
        if (n.objectName == objectName) return &n;
    return nullptr;
}

const Node *byRoleAndName(const QList<Node> &nodes, QAccessible::Role role, const QString &text) {
    // The match is case-sensitive and on part of the name, so an empty text accepts the first node
    // of the role.
    for (const Node &n : nodes)
        if (n.role == role && n.name.contains(text)) return &n;
    return nullptr;
}

std::string describe(const QList<Node> &nodes) {
    QString out;
    // Roles print in hex. The name and the checked mark are filled in by one call, so a "%4"
    // inside a name isn't taken for a placeholder.
    for (const Node &n : nodes)
        out += QStringLiteral("  %1 role=%2 name=\"%3\"%4\n")
                   .arg(n.objectName)
                   .arg(int(n.role), 0, 16)
                   .arg(n.name, n.checked ? QStringLiteral(" checked") : QString());
    return out.toStdString();
}

}  // namespace pelko::testing::a11y
