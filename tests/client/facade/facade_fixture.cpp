/*
 * Builds the facade on a service whose engine side is a scripted socket, and carries JSON lines
 * between the two. attach() has to succeed before requests can be read; after that a test reads a
 * line with nextRequest() and hands it to answer(), which copies its method and id into the reply.
 * The log lines gather in a list shared with the application log.
 */
#include "facade_fixture.h"

#include "common/app_path.h"
#include "support/qt_tree_path.h"

FacadeFixture::FacadeFixture(CoreControllerOptions options) {
    CoreServiceOptions o;
    o.helperPort = 1;  // nothing listens there: the helper is never verified
    o.corePath = QStringLiteral("/nonexistent/PelkoClientCore");
    service = std::make_unique<CoreService>(o);
    // Only paths the test left empty are filled in, so a test can still choose its own.
    if (options.homeDir.isEmpty()) options.homeDir = AppPath::instance().homeDirPath();
    if (options.assetRoot.isEmpty()) options.assetRoot = pelko::testing::qTreePath(PELKO_ASSET_ROOT);
    controller = std::make_unique<CoreController>(*service, std::move(options));
    // The targets hold a copy of the shared pointer and not "this", because the process-wide log
    // can outlive the fixture.
    auto logs = _logs;
    CommonPrint::instance().attach(LogListTarget{[logs](const Log &l) { logs->append(l.payload); },
                                                 [logs](const Log &l) { logs->append(l.payload); }});
}

bool FacadeFixture::attach() {
    const auto port = QCoro::waitFor(service->listenPort());
    return port && engine.connectTo(*port) && spinUntil([&] { return service->isCompleted(); });
}

Json FacadeFixture::nextRequest(std::chrono::milliseconds limit) {
    const auto line = engine.readLine(limit);
    return line ? Json::parse(*line) : Json();
}

void FacadeFixture::answer(const Json &request, const Json &data, std::optional<int> code) {
    // The id is copied from the request, so a reply stays tied to its own request when several are
    // open.
    Json j = {{"method", request["method"]}, {"data", data}, {"id", request["id"]}};
    if (code) j["code"] = *code;
    engine.sendLine(j.dump());
}

bool FacadeFixture::logged(const QString &prefix) const {
    // The application log marks its own lines with "[APP] ".
    for (const QString &line : *_logs)
        if (line.startsWith(prefix) || line.startsWith(QStringLiteral("[APP] ") + prefix)) return true;
    return false;
}
