#pragma once

// What the power button and the line below it show, as data: the flags the
// button derives from the run state and its own intent, its four looks, the
// ripple rings, and the status pill's row. No drawing here: the screen binds
// to these values.

#include "common/connect_states/connect_flow_state.h"
#include "enum/enums.h"
#include "widgets/status_colors.h"

#include <QColor>
#include <QString>

#include <optional>

struct PowerInputs {
    bool isOn = false;  // the button's own intent
    bool hasProfiles = false;
    bool guestProvisioning = false;
    bool bootstrapFetching = false;
    bool startTransaction = false;
    bool loadingProxies = false;
    bool isStart = false;
    CoreStatus coreStatus = CoreStatus::disconnected;
    bool operator==(const PowerInputs &) const = default;
};

struct PowerFlags {
    bool busy = false;
    bool enabled = false;
    bool live = false;
    bool connecting = false;
    bool active = false;
    bool operator==(const PowerFlags &) const = default;
};

[[nodiscard]] PowerFlags powerFlags(const PowerInputs &in);

// The first that applies: live, connecting, on, off.
enum class PowerLookKind { live, connecting, on, off };
[[nodiscard]] PowerLookKind powerLookKind(const PowerFlags &flags);

struct PowerLook {
    QColor main;
    QColor symbol;
    bool glow = false;
    int glowAlpha = 0;
    double glowSpread = 0;
    double glowBlur = 0;
    QColor fillFrom;  // top left
    QColor fillTo;    // bottom right
    // Off only: a thin border in the theme's outline-variant colour at 30 %.
    bool outlineBorder = false;
    QColor shadow;  // 5 units below the circle
    double shadowBlur = 0;
    // The outline ring: the main colour at 18 % when active, else the theme's
    // on-surface-variant colour at 10 %.
    bool ringInMain = false;
    double ringOpacity = 0;
};
[[nodiscard]] PowerLook powerLook(PowerLookKind kind);

// One of the two rings drawn while live, for the ripple controller's value in
// [0, 1) and the ring's phase offset.
struct RippleRing {
    double diameter = 0;
    double opacity = 0;
};
[[nodiscard]] RippleRing rippleRing(double controllerValue, double phaseOffset);

enum class PillColor { blue, amber, error, green, dimmed };

struct StatusPill {
    QString labelKey;                   // message key of the label
    std::optional<ConnectStepId> step;  // the running step whose label is shown instead
    PillColor color = PillColor::dimmed;
    bool hasSteps = false;  // chevron and click open the connect-flow sheet
    bool operator==(const StatusPill &) const = default;
};

// isStart: the proxy has started; live: started and the engine link connected.
[[nodiscard]] StatusPill statusPill(bool guestProvisioning, bool isStart, bool live, const ConnectFlowState &flow);
// The fixed colour of a pill colour; none for the two the theme gives.
[[nodiscard]] std::optional<QColor> pillFixedColor(PillColor color);

namespace DashboardColors {
inline const QColor kLive = StatusColors::live();
inline const QColor kLiveDeep = StatusColors::liveDeep();
inline const QColor kWorking = StatusColors::progress();
inline const QColor kOn = StatusColors::standby();
inline const QColor kWarning = StatusColors::warning();
inline const QColor kOff{0xB8, 0xC0, 0xCC};
inline const QColor kOffSymbol{0x6B, 0x74, 0x80};
}  // namespace DashboardColors
