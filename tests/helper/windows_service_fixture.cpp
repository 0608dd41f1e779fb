/*
 * Installs a service in a private Wine machine and drives it for tests, either over HTTP from this
 * process or by running a caller program inside Wine. install() comes first: it lays out the
 * program copies, stores the port in the system environment, registers the service and restarts
 * the machine, but leaves the service itself unstarted. ensureRunning() starts it when the port is
 * silent, and then request() and call() can reach it through the same port, picked once in the
 * constructor.
 */
#include "windows_service_fixture.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "service/hub/serve_api.h"
#include "support/free_port.h"
#include "support/tree_path.h"

namespace pelko::helper::testing {
namespace {

const std::filesystem::path kBin = pelko::testing::treePath(WINDOWS_TEST_BIN);

// An empty status means the program never started or was still running at the limit; an end by
// signal does not count as success either.
bool succeeded(const WinePrefix::Result &r) { return r.status && r.status->exited && r.status->code == 0; }

std::string describe(const std::string &what, const WinePrefix::Result &r) {
    return what + " failed (" + (r.status ? "exit code " + std::to_string(r.status->code) : "no end") + "): " + r.out +
           r.err;
}

}  // namespace

WindowsServiceMachine::WindowsServiceMachine() : _port(pelko::testing::freeLoopbackPort()) {}

std::filesystem::path WindowsServiceMachine::serviceProgram() const {
    return serviceDir() / "PelkoClientHelperService.exe";
}
std::filesystem::path WindowsServiceMachine::child() const { return serviceDir() / "helper_test_child.exe"; }
std::filesystem::path WindowsServiceMachine::client() const { return serviceDir() / "PelkoClient.exe"; }
std::filesystem::path WindowsServiceMachine::otherProgram() const { return serviceDir() / "other-program.exe"; }
std::filesystem::path WindowsServiceMachine::clientElsewhere() const {
    return _wine.files() / "elsewhere" / "PelkoClient.exe";
}
std::filesystem::path WindowsServiceMachine::alteredChild() const {
    return _wine.files() / "altered" / "helper_test_child.exe";
}

// Works once per object: copy_file throws when its target exists, and such filesystem errors leave
// as exceptions, not as the returned text.
std::optional<std::string> WindowsServiceMachine::install() {
    if (auto error = _wine.create()) return error;
    namespace fs = std::filesystem;
    for (const auto &dir : {serviceDir(), clientElsewhere().parent_path(), alteredChild().parent_path()})
        fs::create_directories(dir);
    fs::copy_file(kBin / "helper_under_test.exe", serviceProgram());
    fs::copy_file(kBin / "helper_test_child.exe", child());
    for (const auto &caller : {client(), otherProgram(), clientElsewhere()})
        fs::copy_file(kBin / "helper_test_caller.exe", caller);
    fs::copy_file(child(), alteredChild());
    // One appended zero byte changes the file's digest while its name and its earlier bytes stay
    // the same.
    std::ofstream(alteredChild(), std::ios::binary | std::ios::app).put('\0');

    if (!_wine.setSystemVariable(kPortEnv, std::to_string(_port))) return "cannot set the service's port";
    // sc expects "binPath=" and its value as two separate arguments.
    const auto create =
        _wine.run({"sc", "create", kServiceName, "binPath=", WinePrefix::windowsPath(serviceProgram())});
    if (!succeeded(create)) return describe("sc create", create);
    // Services read the system environment when the manager starts.
    return _wine.restart();
}

std::optional<std::string> WindowsServiceMachine::ensureRunning() {
    if (pelko::testing::waitForPort(_port, 100ms)) return std::nullopt;
    // Right after the server restarts, Wine sometimes fails to launch net.exe
    // at all on a loaded machine ("ShellExecuteEx failed"); a later attempt
    // works.
    for (int attempt = 1;; ++attempt) {
        const auto start = _wine.run({"net", "start", kServiceName});
        if (succeeded(start)) break;
        // A failed start command does not prove the service is down, so the port decides; the wait
        // also spaces out the attempts, of which the third failure is reported.
        if (pelko::testing::waitForPort(_port, 2s)) return std::nullopt;
        if (attempt == 3) return describe("net start", start);
    }
    // A successful net start does not yet mean that the port accepts connections.
    if (!pelko::testing::waitForPort(_port, 15s)) return "the service does not answer on its port";
    return std::nullopt;
}

std::optional<pelko::testing::HttpResponse> WindowsServiceMachine::request(const std::string &method,
                                                                           const std::string &target,
                                                                           const std::vector<std::string> &headers,
                                                                           const std::string &body) {
    return pelko::testing::httpExchange(_port, pelko::testing::buildRequest(method, target, _port, headers, body), 15s);
}

std::string WindowsServiceMachine::call(const std::filesystem::path &caller, const std::string &method,
                                        const std::string &target, const std::string &body) {
    std::vector<std::string> args{WinePrefix::windowsPath(caller), std::to_string(_port), method, target};
    if (!body.empty()) {
        // The caller reads its body from a file, and the counter gives each call its own: 1.json,
        // then 2.json.
        const auto file = _wine.files() / "bodies" / (std::to_string(++_bodies) + ".json");
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the caller opens it.
        std::ofstream(file, std::ios::binary) << body;
        args.push_back(WinePrefix::windowsPath(file));
    }
    const auto r = _wine.run(args);
    // The caller exits with 0 for any well-formed reply, so a refusal comes back as "403\n<body>"
    // and not as a failure text.
    return succeeded(r) ? r.out : describe(caller.filename().string(), r);
}

std::string WindowsServiceMachine::startBody(const std::filesystem::path &program, const std::string &arg) {
    return nlohmann::json{{"path", WinePrefix::windowsPath(program)}, {"arg", arg}}.dump();
}

}  // namespace pelko::helper::testing
