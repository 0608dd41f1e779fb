#include "views/connection/connection_services.h"

#include "controller/app_controller.h"
#include "common/throttler.h"
#include "core/core_controller.h"
#include "providers/state_container.h"
#include "views/connection/connections_page.h"
#include "views/connection/connections_source.h"
#include "views/connection/requests_page.h"

#include <QJSEngine>
#include <QTimer>

namespace {

class EngineConnections final : public ConnectionsSource {
public:
    explicit EngineConnections(CoreController &core) : _core(core) {}
    QCoro::Task<std::optional<QList<TrackerInfo>>> connections() override { co_return co_await _core.getConnections(); }
    void closeConnection(const QString &id) override { _core.closeConnection(id); }
    void closeAllConnections() override { _core.closeConnections(); }

private:
    CoreController &_core;
};

template <class T>
T *ownedByScript(std::unique_ptr<T> page) {
    QJSEngine::setObjectOwnership(page.get(), QJSEngine::JavaScriptOwnership);
    return page.release();
}

}  // namespace

ConnectionServices::ConnectionServices(ConnectionsSource &source, StateCell<Ring<TrackerInfo>> &requests,
                                       AfterNextFrame afterNextFrame, QObject *parent)
    : QObject(parent), _source(source), _requests(requests), _afterNextFrame(std::move(afterNextFrame)) {}

std::unique_ptr<ConnectionServices> ConnectionServices::forController(AppController &c, QObject *parent) {
    auto source = std::make_unique<EngineConnections>(c.core());
    AfterNextFrame afterNextFrame = c.deps().afterNextFrame;
    if (!afterNextFrame) afterNextFrame = [](std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); };
    auto services =
        std::make_unique<ConnectionServices>(*source, c.ref().app.requestsProvider, std::move(afterNextFrame), parent);
    services->_ownSource = std::move(source);
    return services;
}

ConnectionServices::~ConnectionServices() = default;

ConnectionsPage *ConnectionServices::createConnectionsPage() {
    return ownedByScript(std::make_unique<ConnectionsPage>(_source, _afterNextFrame));
}

RequestsPage *ConnectionServices::createRequestsPage() {
    return ownedByScript(std::make_unique<RequestsPage>(_requests, Throttler::instance(), _afterNextFrame));
}
