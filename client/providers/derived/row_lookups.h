#pragma once

// The per-row lookups of the proxy lists (delay, description, selected name)
// for hundreds of rows at once: one snapshot of their inputs, groups indexed
// by name, each row computed by the same rules as the lookup cells.

#include "common/record.h"
#include "models/common/delay_state.h"
#include "models/group.h"
#include "providers/derived/view_logic.h"
#include "providers/cells/state_cell.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class StateContainer;

struct RowLookupInputs {
    Shared<QList<Group>> groups;  // by identity, as the cell holds them
    QMap<QString, QString> selectedMap;
    Shared<DelayMap> delays;
    QString settingsTestUrl;
    bool operator==(const RowLookupInputs &) const = default;
};

// A member of a group as the proxy list shows it; its keys are the list's roles.
struct ProxyRow {
    QString name;
    QString type;
    std::optional<qint64> delay;
    QString desc;
    bool selected = false;

#define PROXY_ROW_FIELDS(F)                                                                                            \
    F(name, "name", Required)                                                                                          \
    F(type, "type", Required) F(delay, "delay", Optional) F(desc, "desc", Required) F(selected, "selected", Required)
    PELKO_RECORD(ProxyRow, PROXY_ROW_FIELDS)
#undef PROXY_ROW_FIELDS
};

class RowLookups {
public:
    explicit RowLookups(const RowLookupInputs &inputs);

    [[nodiscard]] const Group *group(const QString &name) const { return _index.find(name); }
    // The member a group counts as selected: the engine's pick for automatic
    // groups, else the stored choice, else the engine's.
    [[nodiscard]] QString selectedName(const Group &group) const;
    // One member of `owner`, its delay measured as `owner`'s members are.
    [[nodiscard]] ProxyRow row(const Proxy &proxy, const Group &owner) const;

private:
    RowLookupInputs _inputs;
    ViewLogic::GroupIndex _index;
};
