#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <sddl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/hub/caller_process.h"
#include "service/hub/unique_handle.h"

namespace pelko::helper {
namespace {

std::uint16_t portOf(DWORD raw) { return ntohs(static_cast<u_short>(raw & 0xFFFF)); }

// The process owning the caller's end: the row whose local end is the peer and
// whose remote end is us.
DWORD owningProcess(TcpEndpoint peer, TcpEndpoint local) {
    ULONG size = 0;
    ::GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<unsigned char> buffer(size + 1024);
        size = static_cast<ULONG>(buffer.size());
        const DWORD r = ::GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
        if (r == ERROR_INSUFFICIENT_BUFFER) continue;
        if (r != NO_ERROR) return 0;
        const auto *table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID *>(buffer.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const auto &row = table->table[i];
            if (ntohl(row.dwLocalAddr) == peer.address && portOf(row.dwLocalPort) == peer.port &&
                ntohl(row.dwRemoteAddr) == local.address && portOf(row.dwRemotePort) == local.port)
                return row.dwOwningPid;
        }
        return 0;
    }
    return 0;
}

struct ProcessAccount {
    std::string sid;  // text form, "S-1-5-..."
    bool system = false;
};

// The account the process runs as.
std::optional<ProcessAccount> accountOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
    UniqueHandle owned(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return std::nullopt;
    const auto *user = reinterpret_cast<const TOKEN_USER *>(buffer.data());
    char *text = nullptr;
    if (!::ConvertSidToStringSidA(user->User.Sid, &text)) return std::nullopt;
    ProcessAccount result{text, ::IsWellKnownSid(user->User.Sid, WinLocalSystemSid) != FALSE};
    ::LocalFree(text);
    return result;
}

std::wstring expectedClientPath() {
    std::wstring self(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0 || n >= self.size()) return {};
    self.resize(n);
    const auto slash = self.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    return self.substr(0, slash + 1) + L"PelkoClient.exe";
}

// A token of the process to open files with, as the process could.
std::shared_ptr<const UniqueHandle> impersonationToken(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_DUPLICATE | TOKEN_QUERY, &token)) return nullptr;
    UniqueHandle owned(token);
    HANDLE copy = nullptr;
    if (!::DuplicateTokenEx(token, TOKEN_IMPERSONATE | TOKEN_QUERY, nullptr, SecurityImpersonation, TokenImpersonation,
                            &copy))
        return nullptr;
    return std::make_shared<const UniqueHandle>(copy);
}

struct OpenedProcess {
    UniqueHandle handle;
    ProcessAccount account;
};

// The process that made the caller's socket, and its account.
std::optional<OpenedProcess> socketMaker(TcpEndpoint peer, TcpEndpoint local) {
    const DWORD pid = owningProcess(peer, local);
    if (pid == 0) return std::nullopt;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return std::nullopt;
    UniqueHandle owned(process);
    auto user = accountOf(process);
    if (!user) return std::nullopt;
    return OpenedProcess{std::move(owned), std::move(*user)};
}

}  // namespace

// The connection table names one process per connection: the one that made
// the socket. Other processes that hold a copy of it (inherited or duplicated)
// do not show, so the maker must be the client or SYSTEM, and the account is
// the maker's.
std::optional<CallerAccount> callerAccount(TcpEndpoint peer, TcpEndpoint local) {
    const auto maker = socketMaker(peer, local);
    if (!maker) return std::nullopt;
    return CallerAccount{maker->account.sid, maker->account.system, peer, local};
}

std::optional<Caller> trustedCaller(const CallerAccount &account) {
    if (account.privileged) return Caller{account.account, true, {}};
    // Asked again: the maker may have gone and its id been reused since.
    const auto maker = socketMaker(account.peer, account.local);
    if (!maker || maker->account.sid != account.account || maker->account.system) return std::nullopt;
    const HANDLE process = maker->handle.get();
    std::wstring image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    if (!::QueryFullProcessImageNameW(process, 0, image.data(), &size)) return std::nullopt;
    image.resize(size);
    const std::wstring expected = expectedClientPath();
    if (expected.empty() || ::CompareStringOrdinal(image.c_str(), static_cast<int>(image.size()), expected.c_str(),
                                                   static_cast<int>(expected.size()), TRUE) != CSTR_EQUAL)
        return std::nullopt;
    auto token = impersonationToken(process);
    if (!token) return std::nullopt;
    return Caller{account.account, false, CallerRights{std::move(token)}};
}

}  // namespace pelko::helper
