// The service process on Linux. The service manager's part is played by a host
// of our own (pelko-service-host), which keeps the contract the service has
// under the Windows control manager: report running once, a stop ends the
// process at once with exit code 0 and leaves the engine child running, an
// interrogate is answered with 0 and every other code with 120.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "service/hub/hub.h"
#include "service/hub/os_error.h"
#include "service/hub/serve_api.h"
#include "service/linux/control_channel.h"
#include "service/service_entry.h"

namespace pelko::helper {
namespace {

using namespace linux_host;

struct Dispatcher {
    ChannelSocket socket;
    std::mutex writeMutex;

    bool writeLine(const std::string &line) {
        const std::lock_guard lock(writeMutex);
        return socket.writeLine(line);
    }
};

// Connects to the manager's channel; the errno when there is none.
int connectToManager(ChannelSocket &out) {
    const char *path = std::getenv(kControlEnv);
    if (path == nullptr || *path == '\0') return ENOENT;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof addr.sun_path) return ENAMETOOLONG;
    std::strcpy(addr.sun_path, path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    ChannelSocket socket(fd);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) return errno;
    out = std::move(socket);
    return 0;
}

std::uint32_t controlHandler(std::uint32_t code) {
    if (code == kControlStop) std::_Exit(0);  // no clean-up: the engine child stays as it is
    if (code == kControlInterrogate) return kNoError;
    return kCallNotImplemented;
}

void serviceMain(Dispatcher &dispatcher, std::uint16_t port, std::string digest) {
    // The hub lives as long as the process, which only ever ends at once.
    static std::optional<Hub> hub;
    hub.emplace(std::move(digest));
    ServiceStatus status;
    status.serviceType = kServiceOwnProcess;
    status.currentState = kServiceRunning;
    status.controlsAccepted = kAcceptStop;
    if (!dispatcher.writeLine(formatStatus(status))) return;
    serveApi(*hub, port);
}

}  // namespace

int runServiceProcess(const std::string &expectedDigest) {
    static Dispatcher dispatcher;
    if (const int error = connectToManager(dispatcher.socket); error != 0) {
        std::fprintf(stderr, "Error: cannot connect to the service manager through %s: %s\n", kControlEnv,
                     osErrorText(error).c_str());
        return 1;
    }
    const auto port = apiPortFrom(std::getenv(kPortEnv));
    if (!port) {
        std::fprintf(stderr, "Error: %s is not a port number from 1 to 65535: %s\n", kPortEnv,
                     osErrorText(EINVAL).c_str());
        return 1;
    }
    std::thread(serviceMain, std::ref(dispatcher), *port, expectedDigest).detach();

    // The dispatcher: control codes in, answers out, on this thread.
    while (const auto line = dispatcher.socket.readLine()) {
        std::istringstream in(*line);
        std::string word;
        std::uint32_t code = 0;
        if (!(in >> word >> code) || word != "control") continue;
        const std::uint32_t answer = controlHandler(code);
        dispatcher.writeLine("result " + std::to_string(code) + " " + std::to_string(answer));
    }
    // The manager is gone: the dispatcher returns and the process ends.
    std::_Exit(0);
}

}  // namespace pelko::helper
