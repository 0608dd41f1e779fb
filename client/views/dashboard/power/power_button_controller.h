#pragma once

// The power button's intent and its debounced action. It lives as long as
// the application, not as long as the dashboard: the dashboard is destroyed
// whenever the user leaves it, and a press made just before must still reach
// the start 300 ms later. The screen binds to the properties and calls
// press(); the time text and the status pill below the button come from here
// too.

#include "common/connect_states/connect_flow_state.h"
#include "common/lifetime.h"
#include "manager/start/start_outcome.h"
#include "providers/cells/derived_cell.h"
#include "l10n/app_localizations.h"
#include "views/dashboard/power/ambient_motion.h"
#include "views/dashboard/power/power_button_logic.h"

#include <QCoroTask>
#include <QObject>
#include <QProperty>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppController;
class Debouncer;
class StateContainer;

class PowerButtonController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool isOn READ isOn NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(int look READ look NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeTextChanged)
    Q_PROPERTY(bool timeLive READ timeLive NOTIFY changed)
    Q_PROPERTY(QString pillLabelKey READ pillLabelKey NOTIFY pillChanged)
    Q_PROPERTY(int pillStep READ pillStep NOTIFY pillChanged)
    Q_PROPERTY(int pillColor READ pillColor NOTIFY pillChanged)
    Q_PROPERTY(bool pillHasSteps READ pillHasSteps NOTIFY pillChanged)
    // The pill's words: its message, or the running check's name.
    Q_PROPERTY(QString pillLabel READ pillLabel NOTIFY pillChanged)
    // The pill's colour when it is a fixed one; the error and dimmed pills
    // take theirs from the theme.
    Q_PROPERTY(QColor pillFixedColor READ pillFixedColorValue NOTIFY pillChanged)
    Q_PROPERTY(bool pillError READ pillError NOTIFY pillChanged)
    Q_PROPERTY(bool pillDimmed READ pillDimmed NOTIFY pillChanged)
    // The current look, in parts. The theme-given parts (the off border and
    // the off ring) are left to the screen: ringInMain false means the ring
    // takes the theme's on-surface-variant colour.
    Q_PROPERTY(QColor mainColor READ mainColor NOTIFY changed)
    Q_PROPERTY(QColor symbolColor READ symbolColor NOTIFY changed)
    Q_PROPERTY(QColor glowColor READ glowColor NOTIFY changed)  // alpha 0: no glow
    Q_PROPERTY(double glowSpread READ glowSpread NOTIFY changed)
    Q_PROPERTY(double glowBlur READ glowBlur NOTIFY changed)
    Q_PROPERTY(QColor fillFrom READ fillFrom NOTIFY changed)
    Q_PROPERTY(QColor fillTo READ fillTo NOTIFY changed)
    Q_PROPERTY(bool outlineBorder READ outlineBorder NOTIFY changed)
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY changed)
    Q_PROPERTY(double shadowBlur READ shadowBlur NOTIFY changed)
    Q_PROPERTY(bool ringInMain READ ringInMain NOTIFY changed)
    Q_PROPERTY(double ringOpacity READ ringOpacity NOTIFY changed)
    // The ripples and the status dot's breathing, running while live and
    // the window draws.
    Q_PROPERTY(AmbientMotion *motion READ motion CONSTANT)

public:
    static constexpr std::chrono::milliseconds kDebounce{300};

    // The start road, replaceable in tests.
    struct Road {
        std::function<void()> captureConnectClick;
        std::function<QCoro::Task<StartOutcome>()> safeStart;  // a manual start
        std::function<QCoro::Task<>()> stop;
        std::function<ConnectFlowState()> flowState{};  // none: no flow shown
    };
    PowerButtonController(StateContainer &container, Debouncer &debouncer, Road road, QObject *parent = nullptr);
    // Over the controller's own start road and the process-wide connect flow.
    static std::unique_ptr<PowerButtonController> forController(AppController &c, QObject *parent = nullptr);
    ~PowerButtonController() override;

    [[nodiscard]] bool isOn() const { return _isOn; }
    [[nodiscard]] AmbientMotion *motion() { return &_motion; }
    [[nodiscard]] PowerFlags flags() const { return _flags; }
    [[nodiscard]] bool busy() const { return _flags.busy; }
    [[nodiscard]] bool enabled() const { return _flags.enabled; }
    [[nodiscard]] bool live() const { return _flags.live; }
    [[nodiscard]] bool connecting() const { return _flags.connecting; }
    [[nodiscard]] bool active() const { return _flags.active; }
    [[nodiscard]] int look() const { return int(powerLookKind(_flags)); }
    [[nodiscard]] QString timeText() const { return _timeText; }
    [[nodiscard]] bool timeLive() const { return _inputs.isStart && _inputs.coreStatus == CoreStatus::connected; }
    [[nodiscard]] StatusPill pill() const { return _pill; }
    [[nodiscard]] QString pillLabelKey() const { return _pill.labelKey; }
    [[nodiscard]] int pillStep() const { return _pill.step ? int(*_pill.step) : -1; }
    [[nodiscard]] int pillColor() const { return int(_pill.color); }
    [[nodiscard]] bool pillHasSteps() const { return _pill.hasSteps; }
    [[nodiscard]] QString pillLabel() const;
    [[nodiscard]] QColor pillFixedColorValue() const { return pillFixedColor(_pill.color).value_or(QColor()); }
    [[nodiscard]] bool pillError() const { return _pill.color == PillColor::error; }
    [[nodiscard]] bool pillDimmed() const { return _pill.color == PillColor::dimmed; }

    [[nodiscard]] PowerLook currentLook() const { return powerLook(powerLookKind(_flags)); }
    [[nodiscard]] QColor mainColor() const { return currentLook().main; }
    [[nodiscard]] QColor symbolColor() const { return currentLook().symbol; }
    [[nodiscard]] QColor glowColor() const;
    [[nodiscard]] double glowSpread() const { return currentLook().glowSpread; }
    [[nodiscard]] double glowBlur() const { return currentLook().glowBlur; }
    [[nodiscard]] QColor fillFrom() const { return currentLook().fillFrom; }
    [[nodiscard]] QColor fillTo() const { return currentLook().fillTo; }
    [[nodiscard]] bool outlineBorder() const { return currentLook().outlineBorder; }
    [[nodiscard]] QColor shadowColor() const { return currentLook().shadow; }
    [[nodiscard]] double shadowBlur() const { return currentLook().shadowBlur; }
    [[nodiscard]] bool ringInMain() const { return currentLook().ringInMain; }
    [[nodiscard]] double ringOpacity() const { return currentLook().ringOpacity; }

    // A press of the button; ignored while not enabled.
    Q_INVOKABLE void press();
    // The connect flow changed (its owner calls this).
    void flowChanged();
    // Whether the window draws (false while it is hidden or minimised):
    // nothing moves for a window that shows nothing. forController follows
    // the controller's render.
    void setDrawn(bool drawn);
    [[nodiscard]] bool drawn() const { return _drawn; }

Q_SIGNALS:
    void changed();
    void timeTextChanged();
    void pillChanged();

private:
    void readInputs();
    void recompute();
    void setOn(bool on);
    QCoro::Task<> act();

    StateContainer &_container;
    Debouncer &_debouncer;
    Road _road;
    Watch<Derived<bool>> _isStart;
    StateCell<PowerInputs> _cells;
    std::vector<QPropertyNotifier> _notifiers;
    PowerInputs _inputs;
    PowerFlags _flags;
    StatusPill _pill;
    QString _timeText;
    AppLocalizations _texts;
    bool _isOn = false;
    bool _drawn = true;
    AmbientMotion _motion;
    Lifetime _lifetime;
};
