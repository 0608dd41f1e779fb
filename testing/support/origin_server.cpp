#include "support/origin_server.h"
#include "support/wait_until.h"

#include <httplib.h>

namespace pelko::testing {

OriginServer::OriginServer() : _server(std::make_unique<httplib::Server>()) {
    _server->Get("/hello",
                 [](const httplib::Request &, httplib::Response &res) { res.set_content("hello", "text/plain"); });
    _server->Get(R"(/bytes/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(std::string(std::stoul(req.matches[1].str()), 'x'), "application/octet-stream");
    });
    _port = static_cast<std::uint16_t>(_server->bind_to_any_port("127.0.0.1"));
    // The socket already listens after bind_to_any_port: early clients wait in its backlog.
    _thread = std::thread([this] {
        _server->listen_after_bind();
        _served = true;
    });
}

OriginServer::~OriginServer() {
    // stop() does nothing until the thread serves, and a short test can
    // outrun the thread's start: wait for it first.
    waitUntil([this] { return _server->is_running() || _served; }, std::chrono::seconds(10),
              std::chrono::milliseconds(1));
    _server->stop();
    _thread.join();
}

}  // namespace pelko::testing
