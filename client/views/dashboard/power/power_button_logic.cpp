/*
 * Pure functions that turn the run state into values a screen can show; nothing is kept between
 * calls. The button's path runs from powerFlags through powerLookKind to powerLook, each taking
 * the result of the one before. The pill takes a separate path: statusPill picks a message key or
 * a step and a colour kind, which pillFixedColor then resolves.
 */
#include "views/dashboard/power/power_button_logic.h"

#include <cmath>

using namespace Qt::StringLiterals;

PowerFlags powerFlags(const PowerInputs &in) {
    PowerFlags f;
    // While the intent is on the button is never busy, so a running start
    // can always be cancelled.
    f.busy = !in.isOn && (in.bootstrapFetching || in.startTransaction || in.loadingProxies);
    // Reads the busy flag set just above, so the order matters. With isOn and startTransaction
    // both true, busy is false and the button stays enabled if there are profiles and no guest
    // provisioning.
    f.enabled = in.hasProfiles && !in.guestProvisioning && !f.busy;
    f.live = in.coreStatus == CoreStatus::connected && in.isStart;
    // A start transaction counts as connecting only until isStart is set; after that the core
    // status alone decides.
    f.connecting = in.coreStatus == CoreStatus::connecting || (in.startTransaction && !in.isStart);
    f.active = in.isOn || in.startTransaction;
    return f;
}

PowerLookKind powerLookKind(const PowerFlags &flags) {
    // Live alone is not enough: a connected, started core with the intent off and no start
    // transaction gives the off look.
    if (flags.active && flags.live) return PowerLookKind::live;
    if (flags.active && flags.connecting) return PowerLookKind::connecting;
    if (flags.active) return PowerLookKind::on;
    return PowerLookKind::off;
}

namespace {

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

QColor mixTowardsWhite(const QColor &c, double share) {
    // Moves a channel by its share of the distance to 255: 184 at 0.35 becomes 184 + 24.85,
    // rounded to 209.
    auto mix = [share](int v) { return int(std::lround(v + (255 - v) * share)); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

PowerLook activeLook(const QColor &main, int glowAlpha, double spread, double blur) {
    PowerLook l;
    l.main = main;
    l.symbol = Qt::white;
    l.glow = true;
    l.glowAlpha = glowAlpha;
    l.glowSpread = spread;
    l.glowBlur = blur;
    l.fillFrom = main;
    l.fillTo = withAlpha(main, int(std::lround(255 * 0.75)));
    l.shadow = withAlpha(main, 70);
    l.shadowBlur = 18;
    l.ringInMain = true;
    l.ringOpacity = 0.18;
    return l;
}

}  // namespace

PowerLook powerLook(PowerLookKind kind) {
    using namespace DashboardColors;
    switch (kind) {
    case PowerLookKind::live: {
        PowerLook l = activeLook(kLive, 110, 12, 44);
        l.fillTo = kLiveDeep;
        return l;
    }
    case PowerLookKind::connecting:
        return activeLook(kWorking, 70, 5, 22);
    case PowerLookKind::on:
        return activeLook(kOn, 45, 5, 22);
    case PowerLookKind::off:
        break;
    }
    PowerLook l;
    l.main = kOff;
    l.symbol = kOffSymbol;
    l.fillFrom = mixTowardsWhite(kOff, 0.35);
    l.fillTo = kOff;
    l.outlineBorder = true;
    l.shadow = QColor(0, 0, 0, 18);
    l.shadowBlur = 8;
    l.ringOpacity = 0.10;
    return l;
}

RippleRing rippleRing(double controllerValue, double phaseOffset) {
    // Keeps the fraction of the sum: 0.7 with offset 0.5 gives t = 0.2, so diameter 148 and
    // opacity 0.28. The sum must not be negative, since fmod keeps the sign.
    const double t = std::fmod(controllerValue + phaseOffset, 1.0);
    return RippleRing{130 + 90 * t, (1 - t) * 0.35};
}

StatusPill statusPill(bool guestProvisioning, bool isStart, bool live, const ConnectFlowState &flow) {
    StatusPill p;
    // Set before the first return so that each pill carries it, whatever the phase.
    p.hasSteps = !flow.steps.isEmpty();
    auto set = [&p](QString key, PillColor color) {
        p.labelKey = std::move(key);
        p.color = color;
        return p;
    };
    if (guestProvisioning && !isStart) return set(u"settingUpLine"_s, PillColor::blue);
    if (!isStart) return set(u"notConnected"_s, PillColor::dimmed);
    switch (flow.phase) {
    case ConnectFlowPhase::checking: {
        // Tested before the steps, so a node switch hides the name of a running step.
        if (flow.switching) return set(u"connSwitchingNode"_s, PillColor::blue);
        for (const auto &step : flow.steps) {
            if (step.status == ConnectStepStatus::running) {
                p.step = step.id;
                // The first running step wins. The empty key leaves the label to p.step, which
                // set() does not touch.
                return set(QString(), PillColor::blue);
            }
        }
        return set(u"connecting"_s, PillColor::blue);
    }
    case ConnectFlowPhase::degraded:
        return set(u"connPhaseDegraded"_s, PillColor::amber);
    case ConnectFlowPhase::failed:
        return set(u"connPhaseFailed"_s, PillColor::error);
    // These phases leave the answer to live, so a connected phase without live still reads as
    // connecting.
    case ConnectFlowPhase::idle:
    case ConnectFlowPhase::connected:
        break;
    }
    return live ? set(u"connected"_s, PillColor::green) : set(u"connecting"_s, PillColor::blue);
}

std::optional<QColor> pillFixedColor(PillColor color) {
    switch (color) {
    case PillColor::blue:
        return DashboardColors::kWorking;
    case PillColor::amber:
        return DashboardColors::kWarning;
    case PillColor::green:
        return DashboardColors::kLive;
    case PillColor::error:
    case PillColor::dimmed:
        break;
    }
    return std::nullopt;
}
