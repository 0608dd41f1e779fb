#pragma once

// One check-in card's state and actions: it loads the status while the
// feature is on for a signed-in user, reloads every minute in the
// foreground, claims today's reward with its report steps, and once claimed
// connects through the same road as the power button. Made by the card and
// destroyed with it: work that ends after the card went changes nothing.

#include "common/analytics/client_report_records.h"
#include "common/lifetime.h"
#include "manager/start/start_outcome.h"
#include "providers/cells/derived_cell.h"
#include "views/checkin/daily_checkin_status.h"

#include <QCoroTask>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppLocalizations;
class CheckinBackend;
class ClockTimer;
class Debouncer;
class StateContainer;
struct CheckinTexts;

class DailyCheckinModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the check-in services")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool claiming READ claiming NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool subtitleIsError READ subtitleIsError NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)

public:
    // The start road the power button takes, and whether the application is
    // in the foreground (none: always).
    struct Road {
        std::function<void()> captureConnectClick;
        std::function<QCoro::Task<StartOutcome>()> safeStart;
        std::function<bool()> inForeground;
    };
    static constexpr std::chrono::milliseconds kReloadInterval{60'000};
    static constexpr std::chrono::milliseconds kStartDebounce{300};

    DailyCheckinModel(CheckinBackend &backend, StateContainer &container, Debouncer &debouncer, Road road,
                      QObject *parent = nullptr);
    ~DailyCheckinModel() override;

    [[nodiscard]] bool shown() const { return _visible && _status.has_value(); }
    [[nodiscard]] bool claiming() const { return _claiming; }
    [[nodiscard]] bool loading() const { return _loading; }
    [[nodiscard]] bool visible() const { return _visible; }
    [[nodiscard]] const std::optional<DailyCheckinStatus> &status() const { return _status; }
    [[nodiscard]] QString headline() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] bool subtitleIsError() const { return _claimFailed; }
    [[nodiscard]] QString buttonText() const;
    [[nodiscard]] bool buttonEnabled() const;

    // The button: claims, or connects once claimed; nothing while disabled.
    Q_INVOKABLE void press();
    // The application came back to the foreground.
    Q_INVOKABLE void resumed();

    QCoro::Task<> load();
    QCoro::Task<> claim();
    void connectForReward();

Q_SIGNALS:
    void changed();
    // A transient message (reward added, servers not ready).
    void notice(const QString &text);

private:
    enum class Link { stopped, connecting, connected };
    [[nodiscard]] Link link() const;
    [[nodiscard]] bool claimedToday() const { return _status && _status->checkedInToday; }
    [[nodiscard]] bool limitReached() const { return _status && _status->limitReached(); }
    void hide();
    void tick();
    // Records a step of the claim's flow; waited for.
    QCoro::Task<> reportClaimStep(QString flowId, QString step, ReportOutcome outcome, Json extra,
                                  std::optional<QString> errCode);

    CheckinBackend &_backend;
    StateContainer &_container;
    Debouncer &_debouncer;
    Road _road;
    Watch<Derived<bool>> _isStart;
    bool _visible = false;
    std::optional<DailyCheckinStatus> _status;
    bool _loading = false;
    bool _claiming = false;
    // The last claim failed; its text is read in the current language.
    bool _claimFailed = false;
    std::unique_ptr<AppLocalizations> _texts;
    std::unique_ptr<ClockTimer> _reload;
    std::vector<QPropertyNotifier> _notifiers;
    Lifetime _lifetime;
};
