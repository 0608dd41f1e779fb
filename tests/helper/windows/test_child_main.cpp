// helper_test_child.exe: the program the Windows helper under test accepts (its
// digest is built into that helper). Like the engine, it is started with one
// argument, a TCP port on 127.0.0.1 where the test listens. It writes three
// lines to its standard error (the first ending in CR LF; the last names the
// file its process was created from), connects to that port,
// sends its argument count and then each argument, one per line, and answers
// every "ping" line with "pong" until the test closes the connection.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

void writeStderr(const std::string &bytes) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool sendAll(SOCKET s, const std::string &bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const int n = ::send(s, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    const int port = std::atoi(argv[1]);
    if (port <= 0 || port > 65535) return 2;
    writeStderr("engine stand-in started\r\n");
    writeStderr("listening back to port " + std::string(argv[1]) + "\n");
    std::string image(MAX_PATH, '\0');
    image.resize(::GetModuleFileNameA(nullptr, image.data(), static_cast<DWORD>(image.size())));
    writeStderr("running from " + image + "\n");

    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 3;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return 3;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = ::htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) return 3;

    std::string hello = std::to_string(argc - 1) + "\n";
    for (int i = 1; i < argc; ++i) hello += std::string(argv[i]) + "\n";
    if (!sendAll(s, hello)) return 3;

    std::string pending;
    char buffer[256];
    for (;;) {
        const int n = ::recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto eol = pending.find('\n'); eol != std::string::npos; eol = pending.find('\n')) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (line == "ping" && !sendAll(s, "pong\n")) return 3;
        }
    }
    ::closesocket(s);
    return 0;
}
