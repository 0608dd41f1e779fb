// The service process under the Windows service control manager.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "service/hub/hub.h"
#include "service/hub/os_error.h"
#include "service/hub/serve_api.h"
#include "service/service_entry.h"

namespace pelko::helper {
namespace {

constexpr wchar_t kServiceName[] = L"PelkoClientHelperService";

std::string g_expectedDigest;  // set before the dispatcher starts, read by ServiceMain

DWORD WINAPI serviceControlHandler(DWORD control, DWORD, LPVOID, LPVOID) {
    switch (control) {
    case SERVICE_CONTROL_STOP:
        // Ends at once: no stop-pending or stopped report, and the engine child
        // is left running.
        std::_Exit(0);
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

// The shipped service always listens on the fixed port. Test builds may take
// another from their environment, so that test runs do not contend for it.
std::optional<std::uint16_t> apiPort() {
#ifdef PELKO_HELPER_PORT_OVERRIDE
    return apiPortFrom(std::getenv(kPortEnv));
#else
    return kApiPort;
#endif
}

// Registers the handler, reports running once and serves the API; false when
// registration or the status report fails.
bool runService() {
    const auto port = apiPort();
    if (!port) return false;
    std::wstring name(kServiceName);
    const SERVICE_STATUS_HANDLE status = ::RegisterServiceCtrlHandlerExW(name.c_str(), serviceControlHandler, nullptr);
    if (status == nullptr) return false;
    SERVICE_STATUS running{};
    running.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    running.dwCurrentState = SERVICE_RUNNING;
    running.dwControlsAccepted = SERVICE_ACCEPT_STOP;
    running.dwWin32ExitCode = NO_ERROR;
    running.dwServiceSpecificExitCode = 0;
    running.dwCheckPoint = 0;
    running.dwWaitHint = 0;
    if (!::SetServiceStatus(status, &running)) return false;
    // The hub lives as long as the process, which only ever ends at once.
    static std::optional<Hub> hub;
    hub.emplace(g_expectedDigest);
    serveApi(*hub, *port);
    return true;
}

void WINAPI serviceMain(DWORD argc, LPWSTR *argv) {
    // Start arguments are accepted and ignored.
    std::vector<std::wstring> args(argv, argv + argc);
    (void)args;
    (void)runService();
}

}  // namespace

int runServiceProcess(const std::string &expectedDigest) {
    // Messages end in a line feed alone; text mode would make it CR LF.
    _setmode(_fileno(stderr), _O_BINARY);
    g_expectedDigest = expectedDigest;
    std::wstring name(kServiceName);
    SERVICE_TABLE_ENTRYW table[] = {{name.data(), serviceMain}, {nullptr, nullptr}};
    if (!::StartServiceCtrlDispatcherW(table)) {
        const int error = lastOsError();
        std::fprintf(stderr, "Error: cannot connect to the service control manager: %s\n", osErrorText(error).c_str());
        return 1;
    }
    return 0;
}

}  // namespace pelko::helper
