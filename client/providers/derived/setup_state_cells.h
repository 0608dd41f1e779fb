#pragma once

// What the engine was or must be set up with for a profile (the set-up state
// that decides whether a profile is applied again), and the scripts it reads.
// A set-up state lives as long as the container once asked for; it is
// computed again whenever its profile, the DNS part of the engine patch, the
// DNS override, the scripts or the profile's added rules change.

#include "models/clash_config/dns.h"
#include "models/clash_config/rule.h"
#include "models/profile/profile.h"
#include "models/script.h"
#include "models/state/setup_state.h"
#include "providers/cells/async_cell.h"
#include "providers/cells/async_derived_cell.h"
#include "providers/derived/cell_sources.h"
#include "providers/derived/lookup_cells.h"
#include "providers/cells/derived_cell.h"

#include <QList>
#include <QObject>
#include <QProperty>

#include <memory>
#include <optional>

class AddedRuleStream;

struct SetupInputs {
    std::optional<qint64> profileId;
    std::optional<Profile> profile;
    Dns dns;
    bool overrideDns = false;
    AsyncValue<QList<Script>> scripts;
    std::optional<AsyncValue<QList<Rule>>> addedRules;  // none without a profile id
    bool operator==(const SetupInputs &) const = default;
};

// The set-up state from settled inputs: pending while the script or the added
// rules are still being read; failed when the script cannot be read; added
// rules that cannot be read count as none (and the failure is logged).
AsyncStep<SetupState> computeSetupState(const SetupInputs &inputs);

class SetupStateCell {
public:
    SetupStateCell(std::optional<qint64> profileId, CellSources sources, LookupCells &lookups);
    SetupStateCell(const SetupStateCell &) = delete;
    SetupStateCell &operator=(const SetupStateCell &) = delete;

    [[nodiscard]] AsyncValue<SetupState> state() const { return _cell.state(); }
    [[nodiscard]] StateCell<AsyncValue<SetupState>> &cell() { return _cell.cell(); }
    QCoro::Task<Result<SetupState>> next(std::chrono::milliseconds limit) { return _cell.next(limit); }
    [[nodiscard]] quint64 runs() const { return _cell.runs(); }

private:
    Watch<LookupCells::ProfileCell> _profile;
    std::shared_ptr<AddedRuleStream> _rules;
    AsyncDerivedCell<SetupInputs, SetupState> _cell;
};

// The set-up state of the current profile: the last one its cell computed,
// none until it has computed one.
class CurrentSetupState {
public:
    CurrentSetupState(StateCell<std::optional<qint64>> &currentProfileId,
                      CellFamily<std::optional<qint64>, SetupStateCell> &states);
    CurrentSetupState(const CurrentSetupState &) = delete;
    CurrentSetupState &operator=(const CurrentSetupState &) = delete;

    [[nodiscard]] std::optional<SetupState> value() const { return cell.value(); }
    StateCell<std::optional<SetupState>> cell;

private:
    void follow(const std::optional<qint64> &id);

    CellFamily<std::optional<qint64>, SetupStateCell> &_states;
    Watch<SetupStateCell> _member;
    QPropertyNotifier _idChanged;
};

class SetupStateCells {
public:
    using ScriptCell = AsyncDerivedCell<AsyncValue<QList<Script>>, std::optional<Script>>;

    SetupStateCells(CellSources sources, LookupCells &lookups);
    SetupStateCells(const SetupStateCells &) = delete;
    SetupStateCells &operator=(const SetupStateCells &) = delete;

    CellFamily<std::optional<qint64>, ScriptCell> scriptProvider;          // disposable
    CellFamily<std::optional<qint64>, SetupStateCell> setupStateProvider;  // long-lived
    LazyCell<CurrentSetupState> currentSetupStateProvider;                 // disposable
};
