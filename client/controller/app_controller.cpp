/*
 * Ties a controller to the application state: the constructor takes watches on a few providers,
 * and the small accessors read the latest values from them. Attaching routes printed logs into the
 * app cells, and destruction detaches them again. Callbacks that may outlive the controller carry
 * a lifetime token and test it before doing anything else.
 */
#include "controller/app_controller.h"

#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/lifecycle/exit_watchdog.h"
#include "controller/exit_controller_ext.h"
#include "common/desktop/render.h"
#include "controller/controller_shared.h"
#include "controller/scheduler_verdicts.h"
#include "core/core_controller.h"
#include "models/core/params.h"
#include "providers/state_container.h"
#include "state/global_state.h"

using namespace Qt::StringLiterals;

// _renderWatch serves as the context object of the pausedChanged connection: Qt drops the
// connection when that object is destroyed, so the lambda holding this is not called later.
AppController::AppController(StateContainer &container, GlobalState &global, CoreController &core, System &system,
                             Parts parts, Options options)
    : _container(container), _global(global), _core(core), _system(system), _shared(parts.shared),
      _connectFlow(parts.connectFlow), _scheduler(parts.scheduler), _requests(parts.requests),
      _options(std::move(options)), _shell(std::move(parts.shell)), _renderWatch(std::make_unique<QObject>()) {
    StateContainer &c = _container;
    _currentProfile = c.lookups.currentProfileProvider.watch();
    _selectedMap = c.lookups.selectedMapProvider.watch();
    _isStart = c.layout.isStartProvider.watch();
    _updateParams = c.services.updateParamsProvider.watch();
    // The run time and traffic feed only the window: nothing reads them
    // between frames but the heartbeat, which asks for its own pass.
    if (_shell.render)
        QObject::connect(_shell.render, &Render::pausedChanged, _renderWatch.get(),
                         [this](bool paused) { _global.updateCycle().setQuiet(paused); });
    // The signal reports only later changes, so the present state is applied once here. Without a
    // render the cycle is never quiet.
    _global.updateCycle().setQuiet(_shell.render && _shell.render->paused());
}

AppController::~AppController() {
    // A controller that was never attached leaves the printer's current target alone.
    if (_shared.attached) CommonPrint::instance().detach();
}

bool AppController::isAttach() const { return _shared.attached; }

void AppController::markAttached() {
    if (_shared.attached) return;
    _shared.attached = true;
    // The log callbacks hold the cells by reference and not the controller, so the cells must live
    // until detach().
    AppCells &app = ref().app;
    CommonPrint::instance().attach(LogListTarget{[&app](const Log &l) { app.appendLogInPlace(l); },
                                                 [&app](const Log &l) { app.appendLogInPlace(l); }});
}

void AppController::armExitWatchdog(std::chrono::milliseconds limit) {
    // The first call fixes the limit; later calls return without arming again, whatever limit they
    // pass.
    if (_exitWatchdog) return;
    _exitWatchdog = std::make_unique<ExitWatchdog>([this] { SystemControllerExt::_forceTerminate(*this); });
    _exitWatchdog->arm(limit);
}

Debouncer &AppController::debouncer() const {
    return _options.debouncer != nullptr ? *_options.debouncer : Debouncer::instance();
}

// Takes a snapshot of the selection epoch and the profile id, and returns a test of whether both
// still hold. With no profile selected at capture the test always fails; an empty isCurrent adds
// no condition.
std::function<bool()> AppController::captureSelectionContext(std::function<bool()> isCurrent) const {
    std::function<bool()> epoch = core().selectionEpoch.capture();
    const std::optional<qint64> profileId = ref().config.currentProfileIdProvider.value();
    StateCell<std::optional<qint64>> *currentId = &ref().config.currentProfileIdProvider;
    const Lifetime::Token life = _lifetime.token();
    return [epoch = std::move(epoch), profileId, currentId, life, isCurrent = std::move(isCurrent)] {
        // The lifetime comes first, so once it has ended neither the epoch nor the cell pointer is
        // used.
        if (life.ended() || !epoch()) return false;
        if (!profileId || currentId->value() != profileId) return false;
        return !isCurrent || isCurrent();
    };
}

bool AppController::isHardExcluded(const QString &node) const { return _scheduler.isHardExcluded(node); }

void AppController::refreshSchedulerRuntime() const { _scheduler.refreshRuntime(); }

std::optional<Profile> AppController::currentProfile() const { return _currentProfile->value(); }

QMap<QString, QString> AppController::selectedMap() const { return _selectedMap->value(); }

bool AppController::isStart() const { return _isStart->value(); }

UpdateParams AppController::updateParams() const { return _updateParams->value(); }

std::function<void()> AppController::guarded(std::function<void()> fn) const {
    // Once the lifetime has ended, the wrapper does nothing and fn is not run.
    return [life = _lifetime.token(), fn = std::move(fn)] {
        if (!life.ended()) fn();
    };
}
