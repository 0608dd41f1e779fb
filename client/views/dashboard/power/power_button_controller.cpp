/*
 * Combines the application's state with the user's intent, _isOn, into the power button's flags,
 * the status pill and the ambient motion. Watched cells feed readInputs, which leads through
 * recompute to flowChanged, and signals go out only for values that differ. A press flips the
 * intent at once and leaves the start or stop to a debounced act(). Run state and core status can
 * move the intent too, so the button also follows changes made elsewhere.
 */
#include "views/dashboard/power/power_button_controller.h"

#include "common/debouncer.h"
#include "common/desktop/render.h"
#include "common/detached_task.h"
#include "common/utils.h"
#include "controller/app_controller.h"
#include "controller/start_controller_ext.h"
#include "manager/connect_flow/connect_flow_model.h"
#include "providers/state_container.h"
#include "views/dashboard/power/connect_flow_texts.h"

PowerButtonController::PowerButtonController(StateContainer &container, Debouncer &debouncer, Road road,
                                             QObject *parent)
    : QObject(parent), _container(container), _debouncer(debouncer), _road(std::move(road)),
      _isStart(container.layout.isStartProvider.watch()) {
    auto &loadingProxies = container.view.loadingProvider(LoadingTag::proxies);
    auto &isStart = _isStart->cell;
    // Every cell read in here becomes a dependency, so a change in one brings a new evaluation.
    // The intent is not a cell; readInputs adds it.
    _cells.bindTo([&container, &loadingProxies, &isStart]() -> PowerInputs {
        PowerInputs in;
        in.hasProfiles = !container.profiles.cell().value().isEmpty();
        in.guestProvisioning = container.app.guestProvisioningProvider.value();
        in.bootstrapFetching = container.app.bootstrapFetchingProvider.value();
        in.startTransaction = container.app.startTransactionProvider.value();
        in.loadingProxies = loadingProxies.value();
        in.isStart = isStart.value();
        in.coreStatus = container.app.coreStatusProvider.value();
        return in;
    });
    // Must precede the first readInputs, which copies the intent into the inputs.
    _isOn = isStart.value();
    readInputs();
    // A notifier does not run when it is added, hence the direct call above and the first time
    // text below. It is kept because destroying it ends the notification.
    _notifiers.push_back(_cells.bindable().addNotifier([this] { readInputs(); }));
    _notifiers.push_back(container.app.runTimeProvider.bindable().addNotifier([this] {
        const QString text = Utils::getTimeText(_container.app.runTimeProvider.value());
        // The run time can change without changing its text; views hear only of a new text.
        if (text == _timeText) return;
        _timeText = text;
        Q_EMIT timeTextChanged();
    }));
    _timeText = Utils::getTimeText(container.app.runTimeProvider.value());
    connect(&_texts, &AppLocalizations::languageChanged, this, &PowerButtonController::pillChanged);

    // The intent follows the run state: a start or stop from elsewhere (tray,
    // hotkey, automatic start), and an engine link that dropped before the
    // proxy ran.
    isStart.listen(this, [this](bool, bool started) {
        if (started != _isOn) setOn(started);
    });
    container.app.coreStatusProvider.listen(this, [this](CoreStatus, CoreStatus status) {
        const bool started = _isStart->value();
        // If the link drops before the proxy runs, the run state never changes and the listener
        // above stays silent, so the intent is taken back here.
        if (status == CoreStatus::disconnected && _isOn && !started) setOn(false);
        else if (status == CoreStatus::connected && !_isOn && started) setOn(true);
    });
}

PowerButtonController::~PowerButtonController() = default;

std::unique_ptr<PowerButtonController> PowerButtonController::forController(AppController &c, QObject *parent) {
    Road road;
    road.captureConnectClick = [&c] { CommonControllerExt::captureConnectClick(c); };
    road.safeStart = [&c] { return SafeStartControllerExt::safeStart(c, StartTrigger::manual); };
    road.stop = [&c] { return SetupControllerExt::updateStatus(c, false); };
    road.flowState = [] { return connectFlow().state(); };
    auto out = std::make_unique<PowerButtonController>(c.ref(), c.debouncer(), std::move(road), parent);
    QObject::connect(&connectFlow(), &ConnectFlow::stateChanged, out.get(), [p = out.get()] { p->flowChanged(); });
    // Without a render object the drawn state keeps its initial value.
    if (Render *render = c.shell().render) {
        QObject::connect(render, &Render::pausedChanged, out.get(),
                         [p = out.get()](bool paused) { p->setDrawn(!paused); });
        out->setDrawn(!render->paused());
    }
    return out;
}

QString PowerButtonController::pillLabel() const {
    if (_pill.step) return connectStepLabel(_texts, *_pill.step);
    // Every pill message is a plain accessor, which is a property of the texts.
    return _texts.property(_pill.labelKey.toLatin1().constData()).toString();
}

QColor PowerButtonController::glowColor() const {
    // No glow is the main colour at alpha 0, so a change fades it rather than
    // passing through black.
    const PowerLook look = currentLook();
    QColor c = look.main;
    c.setAlpha(look.glow ? look.glowAlpha : 0);
    return c;
}

void PowerButtonController::readInputs() {
    PowerInputs in = _cells.value();
    in.isOn = _isOn;
    _inputs = in;
    recompute();
}

void PowerButtonController::recompute() {
    // Repeated here because setOn comes straight to this method, without readInputs.
    _inputs.isOn = _isOn;
    const PowerFlags next = powerFlags(_inputs);
    const bool flagsChanged = next != _flags;
    _flags = next;
    _motion.setRunning(_flags.live && _drawn);
    if (flagsChanged) Q_EMIT changed();
    // Called even when the flags are unchanged, since the pill also depends on inputs such as the
    // run state.
    flowChanged();
}

void PowerButtonController::flowChanged() {
    const ConnectFlowState flow = _road.flowState ? _road.flowState() : ConnectFlowState{};
    const StatusPill next = statusPill(_inputs.guestProvisioning, _inputs.isStart, timeLive(), flow);
    if (next == _pill) return;
    _pill = next;
    Q_EMIT pillChanged();
}

void PowerButtonController::setDrawn(bool drawn) {
    if (drawn == _drawn) return;
    _drawn = drawn;
    // An invisible window stops the motion without touching the flags; it begins anew when drawn
    // again.
    _motion.setRunning(_flags.live && _drawn);
}

void PowerButtonController::setOn(bool on) {
    if (_isOn == on) return;
    _isOn = on;
    recompute();
}

void PowerButtonController::press() {
    if (!_flags.enabled) return;
    // Asked before the flip, so a click is captured when turning on but not when turning off.
    if (!_isOn && _road.captureConnectClick) _road.captureConnectClick();
    setOn(!_isOn);
    // With neither the tunnel nor the system proxy enabled, a start would take in no system
    // traffic, so the system proxy is switched on and stays in the settings.
    if (_isOn && !_container.config.patchClashConfigProvider.value().tun.enable &&
        !_container.config.networkSettingProvider.value().systemProxy) {
        _container.config.networkSettingProvider.update([](NetworkProps props) {
            props.systemProxy = true;
            return props;
        });
    }
    // The action reads the intent when the wait ends, not as it was at the
    // press; a second press within the wait replaces the first.
    const Lifetime::Token life = _lifetime.token();
    _debouncer.call(
        FunctionTag::updateStatus,
        [this, life] {
            if (life.ended()) return;
            runDetached(act());
        },
        kDebounce);
}

QCoro::Task<> PowerButtonController::act() {
    const Lifetime::Token life = _lifetime.token();
    if (_isOn) {
        if (!_road.safeStart) co_return;
        auto task = _road.safeStart();
        const StartOutcome outcome = co_await std::move(task);
        // The object may have gone during the wait. The token lives in the coroutine's frame and
        // can still be asked, while members cannot.
        if (life.ended()) co_return;
        if (outcome == StartOutcome::started || outcome == StartOutcome::alreadyRunning ||
            outcome == StartOutcome::alreadyInFlight)
            co_return;
        // The start did not succeed: the button goes back to off, unless the proxy has come up by
        // another way meanwhile.
        if (!_isStart->value()) setOn(false);
        co_return;
    }
    if (!_road.stop) co_return;
    auto task = _road.stop();
    // No member is used after this wait, so no check of the token follows.
    co_await std::move(task);
}

#include "moc_power_button_controller.cpp"
