/*
 * Computes the set-up state of each profile and follows that of the current one. SetupStateCell
 * gathers the profile, DNS settings, scripts and added rules into SetupInputs, and
 * computeSetupState turns them into a wait, failure or data step. CurrentSetupState binds its own
 * cell to the member for the current profile id and binds again when the id changes.
 */
#include "providers/derived/setup_state_cells.h"

#include "common/common_print.h"
#include "providers/config/config_cells.h"
#include "providers/database/profile_cells.h"
#include "providers/database/rule_cells.h"

using namespace Qt::StringLiterals;

AsyncStep<SetupState> computeSetupState(const SetupInputs &in) {
    std::optional<Script> script;
    // The script list matters only if the profile names a script; without a script id, a list that
    // is loading or failed does not hold the state back.
    if (const auto scriptId = in.profile ? in.profile->scriptId : std::nullopt) {
        // Loading is tested before the error, so a list that carries an error while it is being
        // read again waits instead of failing.
        if (in.scripts.isLoading) return AsyncStep<SetupState>::wait();
        if (!in.scripts.error.isEmpty()) return AsyncStep<SetupState>::failure(in.scripts.error);
        script = ScriptsExt::get(in.scripts.value.value_or(QList<Script>{}), scriptId);
    }
    QList<Rule> addedRules;
    // An absent value goes on with an empty rule list, whereas a present one that is still loading
    // makes the whole state wait.
    if (in.addedRules) {
        if (in.addedRules->isLoading) return AsyncStep<SetupState>::wait();
        if (!in.addedRules->error.isEmpty())
            CommonPrint::instance().log(
                u"setupState: read extra rules failed, degrade to empty: "_s + in.addedRules->error, LogLevel::warning);
        else addedRules = in.addedRules->value.value_or(QList<Rule>{});
    }
    SetupState state;
    state.profileId = in.profileId;
    // Without a profile or an update date the field keeps its default. A date one second after the
    // epoch gives 1000.
    if (in.profile && in.profile->lastUpdateDate)
        state.profileLastUpdateDate = in.profile->lastUpdateDate->toMSecsSinceEpoch();
    state.overwriteType = in.profile ? in.profile->overwriteType : OverwriteType::standard;
    state.addedRules = std::move(addedRules);
    state.script = std::move(script);
    state.overrideDns = in.overrideDns;
    state.dns = in.dns;
    return AsyncStep<SetupState>::data(std::move(state));
}

namespace {
// Takes the inputs by value so that they live in the coroutine frame and do not depend on the
// caller's object.
QCoro::Task<AsyncStep<SetupState>> computeTask(SetupInputs inputs) { co_return computeSetupState(inputs); }
}  // namespace

// The member order matters: the lambda in _cell uses raw pointers to what _profile and _rules
// hold, so those two are initialised before it and destroyed after it.
SetupStateCell::SetupStateCell(std::optional<qint64> id, CellSources s, LookupCells &lookups)
    : _profile(lookups.profileProvider.watch(id)), _rules(id ? s.rules.addedRuleStream(*id) : nullptr),
      _cell(
          [id, profile = _profile.get(), rules = _rules.get(), &config = s.config, &scripts = s.scripts]() {
              SetupInputs in;
              in.profileId = id;
              in.profile = profile->value();
              in.dns = config.patchClashConfigProvider.value().dns;
              in.overrideDns = config.overrideDnsProvider.value();
              in.scripts = scripts.state();
              if (rules) in.addedRules = rules->state();
              return in;
          },
          computeTask) {}

CurrentSetupState::CurrentSetupState(StateCell<std::optional<qint64>> &currentProfileId,
                                     CellFamily<std::optional<qint64>, SetupStateCell> &states)
    : _states(states) {
    // Binds at once, because the notifier below runs only for later changes of the id. The
    // notifier has to be stored, as destroying it ends the notification.
    follow(currentProfileId.value());
    _idChanged =
        currentProfileId.bindable().addNotifier([this, &currentProfileId] { follow(currentProfileId.value()); });
}

void CurrentSetupState::follow(const std::optional<qint64> &id) {
    auto member = _states.watch(id);
    // The binding captures a raw pointer, so the watch stored in _member is what keeps its target
    // alive.
    SetupStateCell *raw = member.get();
    cell.bindTo([raw]() -> std::optional<SetupState> { return raw->cell().value().value; });
    _member = std::move(member);  // the old member is let go after the binding moved away from it
}

SetupStateCells::SetupStateCells(CellSources s, LookupCells &lookups)
    : scriptProvider(CellLife::disposable,
                     [&scripts = s.scripts](const std::optional<qint64> &id) {
                         return std::make_unique<ScriptCell>(
                             [&scripts]() { return scripts.state(); },
                             [id](AsyncValue<QList<Script>> list) -> QCoro::Task<AsyncStep<std::optional<Script>>> {
                                 using Step = AsyncStep<std::optional<Script>>;
                                 // No id is a settled answer of no script, given before the list's
                                 // loading state or error is looked at.
                                 if (!id) co_return Step::data(std::nullopt);
                                 if (list.isLoading) co_return Step::wait();
                                 if (!list.error.isEmpty()) co_return Step::failure(list.error);
                                 co_return Step::data(ScriptsExt::get(list.value.value_or(QList<Script>{}), id));
                             });
                     }),
      setupStateProvider(
          CellLife::longLived,
          [s, &lookups](const std::optional<qint64> &id) { return std::make_unique<SetupStateCell>(id, s, lookups); }),
      currentSetupStateProvider(CellLife::disposable, [this, &config = s.config] {
          // Uses setupStateProvider through this; that family is declared earlier, so it is still
          // alive when this cell is destroyed.
          return std::make_unique<CurrentSetupState>(config.currentProfileIdProvider, setupStateProvider);
      }) {}
