#pragma once

// What a screen reader finds in a window: every node of the accessibility
// tree as the platform bridge reads it, with the states the tests look at.

#include <QAccessible>
#include <QList>
#include <QString>

#include <string>

class QWindow;

namespace pelko::testing::a11y {

struct Node {
    QString objectName;  // the item's, empty for a node without one
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    bool checked = false;
    bool focused = false;
    bool focusable = false;
};

// Turns the accessibility layer on (as an assistive technology does): Qt Quick
// builds its interfaces only then. Call before the window is shown.
void activate();

// Every node below the window, depth first in the order a reader walks them.
[[nodiscard]] QList<Node> tree(QWindow &window);

// The first node of that object name, or of that role whose name holds `text`.
[[nodiscard]] const Node *byObjectName(const QList<Node> &nodes, const QString &objectName);
[[nodiscard]] const Node *byRoleAndName(const QList<Node> &nodes, QAccessible::Role role, const QString &text);

// Names of the nodes, one a line, for a failure's message.
[[nodiscard]] std::string describe(const QList<Node> &nodes);

}  // namespace pelko::testing::a11y
