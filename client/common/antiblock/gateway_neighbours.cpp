/*
 * Supplies the basic scheduling services and turns the platform's connection kinds into one
 * network name for requests. The context is a random token that changes with the account or the
 * network, which lets replies be matched to the situation they were asked in. The slot holds
 * whichever implementation is current, and it is never empty.
 */
#include "common/antiblock/gateway_neighbours.h"

#include "common/future_ext.h"

#include <QNetworkInformation>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

QString randomContext() {
    QByteArray raw(16, '\0');
    // Four 32-bit words fill the 16 bytes exactly, giving 32 hex digits; the two sizes must change
    // together.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), 4);
    return QString::fromLatin1(raw.toHex());
}

}  // namespace

BasicGatewayNeighbours::BasicGatewayNeighbours() : _context(randomContext()) {}

void BasicGatewayNeighbours::bindAccount(qint64 uid) {
    // Binding the same id again keeps the context, so this can be called before each request.
    // _boundUid starts empty, so the first binding rotates even for id 0.
    if (_boundUid == uid) return;
    _boundUid = uid;
    rotateNetwork();
}

void BasicGatewayNeighbours::rotateNetwork() { _context = randomContext(); }

SchedulerRequestTicket BasicGatewayNeighbours::beginRequest(const QString &context) { return {context, ++_requests}; }

QCoro::Task<bool> BasicGatewayNeighbours::acceptAssignment(nlohmann::ordered_json, SchedulerRequestTicket) {
    co_return false;
}

QCoro::Task<void> BasicGatewayNeighbours::acceptReceiptDelivery(nlohmann::ordered_json) { co_return; }

QCoro::Task<QStringList> BasicGatewayNeighbours::connectionKinds() {
    // The platform's connectivity plug-in answers at once or not at all.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) co_return QStringList{};
    const auto *info = QNetworkInformation::instance();
    if (!info) co_return QStringList{};
    // Tested before the medium, so a disconnected device gives "none" whatever adapter it reports.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) co_return QStringList{u"none"_s};
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        co_return QStringList{u"ethernet"_s};
    case QNetworkInformation::TransportMedium::WiFi:
        co_return QStringList{u"wifi"_s};
    case QNetworkInformation::TransportMedium::Cellular:
        co_return QStringList{u"mobile"_s};
    default:
        co_return QStringList{};
    }
}

GatewayNeighboursSlot::GatewayNeighboursSlot() : _current(std::make_shared<BasicGatewayNeighbours>()) {}

void GatewayNeighboursSlot::install(std::shared_ptr<GatewayNeighbours> neighbours) {
    // A null argument is replaced by a fresh basic object, with a new context and its request
    // count back at 0, so current() can dereference without a test.
    _current = neighbours ? std::move(neighbours) : std::make_shared<BasicGatewayNeighbours>();
}

QString observedNetworkType(const QStringList &kinds) {
    const bool hasNone = kinds.contains(u"none"_s);
    int known = 0;
    QString only;
    for (const QString &k : {u"wifi"_s, u"mobile"_s, u"ethernet"_s})
        if (kinds.contains(k)) {
            ++known;
            only = k;
        }
    // Kinds outside the three are ignored here: "wifi" with "vpn" gives "wifi", but "wifi" with
    // "ethernet" counts two and ends as "unknown".
    if (known == 1 && !hasNone) return only;
    // The count must equal the list size, so "none" beside an unlisted kind is "unknown". An empty
    // list is "unknown" too.
    if (hasNone && known == 0 && kinds.count(u"none"_s) == kinds.size()) return u"none"_s;
    return u"unknown"_s;
}

QString schedulerContextFor(GatewayNeighbours &neighbours, qint64 uid) {
    neighbours.bindAccount(uid);
    neighbours.refreshSchedulerRuntime();
    return neighbours.schedulerContext();
}

QCoro::Task<QString> observationNetworkType(std::shared_ptr<GatewayNeighbours> neighbours) {
    // Whatever the platform answers within a second; the request does not wait longer.
    auto kinds = [](std::shared_ptr<GatewayNeighbours> n) -> QCoro::Task<QString> {
        // The pointer is a parameter, not a capture, so the coroutine frame owns it and the
        // neighbours survive a replacement during the wait.
        auto asked = n->connectionKinds();
        co_return observedNetworkType(co_await asked);
    }(std::move(neighbours));
    auto limited =
        FutureExt::withTimeout<QString>(std::move(kinds), std::chrono::milliseconds(1000), [] { return u"unknown"_s; });
    co_return co_await limited;
}
