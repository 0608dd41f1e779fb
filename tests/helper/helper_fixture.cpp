/*
 * Runs the helper as a child process and plays its manager over a control channel, while tests
 * talk to it through HTTP on a loopback port. A successful start must come first, since it sets
 * the port that requests use and fills the channel and status. Test children report back through
 * files in a temporary folder, one set per key, which the waiting methods poll.
 */
#include "helper_fixture.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "service/hub/program_file.h"
#include "support/free_port.h"
#include "support/wait_until.h"

namespace pelko::helper::testing {

HelperUnderManager::HelperUnderManager(std::filesystem::path executable) : _executable(std::move(executable)) {}

// The body runs before any member is destroyed, so the folder with the pid files still exists
// here.
HelperUnderManager::~HelperUnderManager() {
    // Engine children outlive the service by design; the test cleans them up.
    for (const auto &entry : std::filesystem::directory_iterator(_childDir.path())) {
        if (entry.path().extension() != ".pid") continue;
        std::ifstream in(entry.path());
        for (int pid; in >> pid;) ::kill(pid, SIGKILL);
    }
}

bool HelperUnderManager::start(std::optional<std::uint16_t> port) {
    // Listening comes before the process starts, because the child gets the listener's environment
    // entry at launch. A truthy result means failure.
    if (_listener.listen()) return false;
    _port = port.value_or(pelko::testing::freeLoopbackPort());
    pelko::testing::ChildOptions options;
    options.env = {_listener.environmentEntry(), std::string(linux_host::kPortEnv) + "=" + std::to_string(_port),
                   "PELKO_TEST_CHILD_DIR=" + _childDir.path().string()};
    if (!_process.start(_executable, {}, options)) return false;
    // This wait, the status and the port get up to 10 s each, so a failing start can take about 30
    // s.
    auto socket = _listener.accept(10s);
    if (!socket.valid()) return false;
    _channel.emplace(std::move(socket));
    _status = _channel->readStatus(10s);
    return _status.has_value() && pelko::testing::waitForPort(_port, 10s);
}

std::optional<HttpResponse> HelperUnderManager::request(const std::string &method, const std::string &target,
                                                        const std::vector<std::string> &headers,
                                                        const std::string &body) {
    return pelko::testing::httpExchange(_port, pelko::testing::buildRequest(method, target, _port, headers, body), 15s);
}

std::optional<HttpResponse> HelperUnderManager::startChild(const std::string &key, const std::string &path) {
    return request("POST", "/start", {"Content-Type: application/json"}, startBody(path, key));
}

std::string HelperUnderManager::logs() {
    const auto r = request("GET", "/logs");
    // The marker keeps a failed exchange distinct from an empty log.
    return r ? r->body : "<no reply>";
}

void HelperUnderManager::script(const std::string &key, const std::string &text) const {
    (void)_childDir.write(key + ".script", text);
}

std::vector<int> HelperUnderManager::childPids(const std::string &key) const {
    // A missing file reads as no pids, so a child that has not recorded itself yet gives an empty
    // list.
    std::ifstream in(_childDir / (key + ".pid"));
    std::vector<int> pids;
    for (int pid; in >> pid;) pids.push_back(pid);
    return pids;
}

bool HelperUnderManager::waitForChild(const std::string &key, std::chrono::milliseconds limit) const {
    // A key used earlier already has pids and returns at once, so each awaited start needs a fresh
    // key.
    return pelko::testing::waitUntil([&] { return !childPids(key).empty(); }, limit);
}

bool HelperUnderManager::waitForLogs(const std::string &expected, std::chrono::milliseconds limit) {
    // Each look is a request to the service: a slower pace leaves it the CPU.
    return pelko::testing::waitUntil([&] { return logs() == expected; }, limit, 20ms);
}

std::string startBody(const std::string &path, const std::string &arg) {
    // Building the body through the JSON library escapes quotes and backslashes in the path.
    return nlohmann::json{{"path", path}, {"arg", arg}}.dump();
}

std::string sha256Of(const std::filesystem::path &file) {
    const auto program = ProgramFile::open(file.string(), {});
    // A file that cannot be opened gives an empty string instead of a digest.
    return program ? program->sha256Hex() : std::string();
}

bool isRoot() { return ::geteuid() == 0; }

}  // namespace pelko::helper::testing
