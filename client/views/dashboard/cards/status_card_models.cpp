/*
 * Turns provider values into figures, points and texts that the status cards can show directly.
 * The four card models share one pattern: read() copies and formats the provider's value into
 * members, then changed() makes the card call the getters, which use those members. The order
 * matters, since a signal sent before read() would have the card fetch old values. The detection
 * card also sends a message out through its port.
 */
#include "views/dashboard/cards/status_card_models.h"

#include "common/caught.h"
#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "l10n/app_localizations.h"
#include "models/common/layout_constants.h"
#include "providers/state_container.h"
#include "state/global_state.h"
#include "views/shared/number_text.h"

#include <algorithm>

namespace {

// A ring that is not set counts as no samples.
QList<Traffic> samplesOf(const Ring<Traffic> &ring) { return ring ? ring->list() : QList<Traffic>(); }

// The dialog is not waited for; a failure of its own goes to the log.
QCoro::Task<> showDetached(QCoro::Task<std::optional<bool>> showing) {
    // The task runs detached, so no caller is left to receive an exception; it has to end here.
    try {
        co_await std::move(showing);
    } catch (...) {
        logCaught(QStringLiteral("detection tip"));
    }
}

}  // namespace

double DashboardCards::widgetHeight(int rows, double textScale) { return Layout::getWidgetHeight(rows, textScale); }

bool DashboardCards::legendFits(double available, double uploadWidth, double downloadWidth) {
    // The wider label decides, not the sum: labels of 80 and 95 need 95 + 24 = 119, so 119 fits
    // and 118 does not.
    return available >= std::max(uploadWidth, downloadWidth) + 24;
}

// ---- traffic usage ----

TrafficUsageCardModel::TrafficUsageCardModel(StateContainer &container, QObject *parent)
    : QObject(parent), _container(container), _texts(std::make_unique<AppLocalizations>()) {
    // Read once before any notification, so the card's first bindings already find real figures.
    read();
    _notifier = container.app.totalTrafficProvider.bindable().addNotifier([this] {
        read();
        Q_EMIT changed();
    });
    connect(_texts.get(), &AppLocalizations::languageChanged, this, &TrafficUsageCardModel::changed);
}

TrafficUsageCardModel::~TrafficUsageCardModel() = default;

QString TrafficUsageCardModel::upValue() const { return _up.value; }
QString TrafficUsageCardModel::downValue() const { return _down.value; }

void TrafficUsageCardModel::read() {
    // Shares and figures come from this one copy of the total, so the ring and the numbers beside
    // it agree.
    const Traffic total = _container.app.totalTrafficProvider.value();
    _shares = donutShares(total);
    _up = NumExt::traffic(total.up.toDouble());
    _down = NumExt::traffic(total.down.toDouble());
}

// ---- network speed ----

NetworkSpeedCardModel::NetworkSpeedCardModel(StateContainer &container, QObject *parent)
    : QObject(parent), _container(container), _texts(std::make_unique<AppLocalizations>()) {
    read();
    const auto again = [this] {
        read();
        Q_EMIT changed();
    };
    _notifier = container.app.trafficsProvider.bindable().addNotifier(again);
    // The header is a stored text, so a language switch has to run read() again before the signal.
    connect(_texts.get(), &AppLocalizations::languageChanged, this, again);
}

NetworkSpeedCardModel::~NetworkSpeedCardModel() = default;

void NetworkSpeedCardModel::read() {
    // Points and header are made from the same samples, so the curve and its header describe the
    // same moment.
    const QList<Traffic> samples = samplesOf(_container.app.trafficsProvider.value());
    _points = speedPoints(samples);
    _header = speedHeader(samples);
}

// Wraps every point in a QVariant for QML and builds a new list on each call; C++ callers can use
// pointList() without that cost.
QVariantList NetworkSpeedCardModel::points() const {
    QVariantList out;
    out.reserve(_points.size());
    for (const QPointF &p : _points) out.append(QVariant::fromValue(p));
    return out;
}

// ---- network detection ----

NetworkDetectionCardModel::NetworkDetectionCardModel(StateContainer &container, Ports ports, QObject *parent)
    : QObject(parent), _container(container), _ports(std::move(ports)) {
    read();
    _notifier = container.view.networkDetectionProvider.bindable().addNotifier([this] {
        read();
        Q_EMIT changed();
    });
}

NetworkDetectionCardModel::~NetworkDetectionCardModel() = default;

std::unique_ptr<NetworkDetectionCardModel> NetworkDetectionCardModel::forController(AppController &c, QObject *parent) {
    Ports ports;
    ports.showMessage = [&c](MessageRequest request) {
        GlobalState &global = c.global();
        // A tap while no message can be shown is dropped, not queued.
        if (!global.canShowMessage()) return;
        runDetached(showDetached(global.showMessage(std::move(request))));
    };
    return std::make_unique<NetworkDetectionCardModel>(c.ref(), std::move(ports), parent);
}

void NetworkDetectionCardModel::read() {
    _state = _container.view.networkDetectionProvider.value();
    // Without address info the flag is cleared, so no earlier country's flag stays behind.
    _flag = _state.ipInfo ? countryFlag(_state.ipInfo->countryCode) : QString();
}

int NetworkDetectionCardModel::body() const {
    // A known address wins over loading: with ipInfo set and isLoading true the body is still
    // IpBody. TimeoutBody is what remains when there is neither an address nor a lookup running.
    if (_state.ipInfo) return IpBody;
    return _state.isLoading ? LoadingBody : TimeoutBody;
}

void NetworkDetectionCardModel::showTip() {
    if (!_ports.showMessage) return;
    // The texts are fetched at the tap and travel inside the request.
    const AppLocalizations texts;
    MessageRequest request;
    request.title = texts.tip();
    request.message = texts.detectionTip();
    request.cancelable = false;
    _ports.showMessage(std::move(request));
}

// ---- intranet address ----

IntranetIpCardModel::IntranetIpCardModel(StateContainer &container, QObject *parent)
    : QObject(parent), _container(container) {
    read();
    _notifier = container.app.localIpProvider.bindable().addNotifier([this] {
        read();
        Q_EMIT changed();
    });
}

IntranetIpCardModel::~IntranetIpCardModel() = default;

// The optional is kept as it came, so intranetLine() can tell an unset address from an empty one;
// address() gives an empty string for both.
void IntranetIpCardModel::read() { _ip = _container.app.localIpProvider.value(); }

#include "moc_status_card_models.cpp"
