/*
 * Makes the objects behind the connections and requests pages and hands them over to QML, which
 * then owns them. Connections are fetched as text through the core controller, read in a worker
 * and given to the page as records with their row texts; requests come from the ring in the
 * application state. Both kinds of page get the same next-frame hook and are tied to the same
 * render. The services themselves only hold what the pages need and keep no track of pages already
 * made.
 */
#include "views/connection/connection_services.h"

#include "controller/app_controller.h"
#include "common/common_print.h"
#include "common/desktop/render.h"
#include "common/task/worker.h"
#include "common/throttler.h"
#include "core/connections_reply.h"
#include "core/core_controller.h"
#include "providers/state_container.h"
#include "views/connection/connections_page.h"
#include "views/connection/connections_source.h"
#include "views/connection/requests_page.h"

#include <QJSEngine>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

class EngineConnections final : public ConnectionsSource {
public:
    explicit EngineConnections(CoreController &core) : _core(core) {}
    QCoro::Task<std::optional<ConnectionsSnapshot>> connections() override;
    void closeConnection(const QString &id) override { _core.closeConnection(id); }
    void closeAllConnections() override { _core.closeConnections(); }

private:
    CoreController &_core;
};

// The answer is read and its rows' texts made in a worker: a refresh of
// thousands of connections leaves the interface thread only the placing of
// finished rows. No answer is an empty list; an answer that does not read
// keeps the list shown.
QCoro::Task<std::optional<ConnectionsSnapshot>> EngineConnections::connections() {
    std::string reply = co_await _core.getConnectionsText();
    if (reply.empty()) co_return ConnectionsSnapshot{};
    // The reply is moved into the lambda, so the worker reads a string of its own and shares
    // nothing with this coroutine, which is suspended until the result is there.
    auto reading = pelko::task::runInWorker([reply = std::move(reply)]() -> Result<ConnectionsSnapshot> {
        return ConnectionServices::readSnapshot(reply);
    });
    Result<ConnectionsSnapshot> read = co_await std::move(reading);
    if (!read) {
        CommonPrint::instance().log(u"getConnections: engine reply does not read, the list stays: "_s + read.message,
                                    LogLevel::warning);
        co_return std::nullopt;
    }
    co_return std::move(*read.data);
}

// Ownership is set before the pointer is released: from then on the script's garbage collector
// deletes the page, and no C++ code may delete it.
template <class T>
T *ownedByScript(std::unique_ptr<T> page) {
    QJSEngine::setObjectOwnership(page.get(), QJSEngine::JavaScriptOwnership);
    return page.release();
}

}  // namespace

// Source and requests are kept as references, so both must outlive this object and the pages it
// makes.
ConnectionServices::ConnectionServices(ConnectionsSource &source, StateCell<Ring<TrackerInfo>> &requests,
                                       AfterNextFrame afterNextFrame, QObject *parent)
    : QObject(parent), _source(source), _requests(requests), _afterNextFrame(std::move(afterNextFrame)) {}

std::unique_ptr<ConnectionServices> ConnectionServices::forController(AppController &c, QObject *parent) {
    auto source = std::make_unique<EngineConnections>(c.core());
    AfterNextFrame afterNextFrame = c.options().afterNextFrame;
    // With no hook in the options, a zero timer runs the function on a later pass of the event
    // loop, never inside the call.
    if (!afterNextFrame) afterNextFrame = [](std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); };
    auto services =
        std::make_unique<ConnectionServices>(*source, c.ref().app.requestsProvider, std::move(afterNextFrame), parent);
    // The services already refer to *source. Moving the unique_ptr changes only its owner, not the
    // object's address, so that reference stays good and the source now lives as long as the
    // services.
    services->_ownSource = std::move(source);
    // Set here only: services made through the constructor alone keep a null render.
    services->_render = c.shell().render;
    return services;
}

ConnectionServices::~ConnectionServices() = default;

Result<ConnectionsSnapshot> ConnectionServices::readSnapshot(const std::string &reply) {
    auto read = ConnectionsReply::read(reply);
    if (!read.value) return Result<ConnectionsSnapshot>::error(read.error);
    ConnectionsSnapshot snapshot;
    snapshot.rows.reserve(read.value->size());
    for (const TrackerInfo &info : std::as_const(*read.value)) snapshot.rows.append(TrackerRowText::prepared(info));
    // The records are moved out only after the loop has made their texts, so rows and infos have
    // the same length and row i describes record i.
    snapshot.infos = std::move(*read.value);
    return Result<ConnectionsSnapshot>::success(std::move(snapshot));
}

ConnectionsPage *ConnectionServices::createConnectionsPage() {
    auto page = std::make_unique<ConnectionsPage>(_source, _afterNextFrame);
    followRender(_render.data(), page.get());
    return ownedByScript(std::move(page));
}

RequestsPage *ConnectionServices::createRequestsPage() {
    auto page = std::make_unique<RequestsPage>(_requests, Throttler::instance(), _afterNextFrame);
    followRender(_render.data(), page.get());
    return ownedByScript(std::move(page));
}
