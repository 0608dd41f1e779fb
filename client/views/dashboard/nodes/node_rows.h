#pragma once

// The rows of one region tab of the node selection page: per group of the
// list (the page passes only its main group), the automatic-selection rows
// (in "All" only), then the group's nodes of that region in display rank,
// each selected, pinned, dimmed or blocked. Pure: the model around it
// decides when the rows are built again.

#include "common/enum_meta.h"
#include "common/record.h"
#include "manager/scheduler/smart_select.h"
#include "models/group.h"
#include "views/dashboard/selector/node_selection.h"

#include <QList>
#include <QMap>
#include <QString>

struct NodeListInputs {
    QString region;
    QList<Group> groups;        // the groups to list
    QList<Group> engineGroups;  // every group the engine reports
    QMap<QString, QString> selectedMap;
    QString pinned;  // "" when no node is pinned
};

// How the rows are ranked: delays are read once per build, never watched.
struct NodeRankPorts {
    DelayOf delayOf;
    RecordLookup recordOf;
    AvoidTest isAvoided;
    WeightLookup weightOf;
};

// Read as "auto" and "node" by the list's rows.
PELKO_ENUM_JSON(NodeRowKind, "auto|node", autoSelect, node)

// The roles of the node list, by key (the names its QML reads).
struct NodeRow {
    using Kind = NodeRowKind;
    Kind kind = Kind::node;
    QString groupName;
    bool groupTitle = false;  // shows the group's name above its card
    bool first = false;       // the first row of its card
    bool last = false;        // the last row of its card
    QString title;            // the node's or automatic group's name
    QString subtitle;         // the node's type; "" for automatic rows (a message key decides)
    QString via;              // automatic rows: the node it resolves to, "" when hidden
    bool selected = false;
    bool pinned = false;
    bool dimmed = false;
    bool blocked = false;
    bool blockedLegend = false;  // set on the last row of a card that lists a blocked node

    // clang-format off
#define NODE_ROW_FIELDS(F)                                                                                    \
    F(kind, "kind", Required) F(groupName, "groupName", Required) F(groupTitle, "groupTitle", Required)       \
    F(first, "first", Required) F(last, "last", Required) F(title, "title", Required) F(subtitle, "subtitle", Required)                 \
    F(via, "via", Required) F(selected, "selected", Required) F(pinned, "pinned", Required)                   \
    F(dimmed, "dimmed", Required) F(blocked, "blocked", Required) F(blockedLegend, "blockedLegend", Required)
    // clang-format on
    PELKO_RECORD(NodeRow, NODE_ROW_FIELDS)
#undef NODE_ROW_FIELDS
};
// Texts and flags only: a growing list moves its rows as bytes.
Q_DECLARE_TYPEINFO(NodeRow, Q_RELOCATABLE_TYPE);

[[nodiscard]] QList<NodeRow> buildNodeRows(const NodeListInputs &in, const NodeRankPorts &ports);
// The automatic groups among the listed groups' selectable members, each
// with the node it resolves to (the engine's choice, else the lowest delay).
[[nodiscard]] QMap<QString, QString> resolvedAutoRows(const NodeListInputs &in, const DelayOf &delayOf);
