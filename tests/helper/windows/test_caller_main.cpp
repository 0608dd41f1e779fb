// A tiny HTTP caller of the Windows helper under test. Copied next to the
// service under the client's name (PelkoClient.exe) it makes the calls that only
// the client may make; under another name, or in another folder, it shows that
// other programs are kept out.
//   <program> <port> <method> <target> [<file holding the JSON body>]
// Sends the request to 127.0.0.1:<port><target> and prints "<status>\n<body>".
#include <winsock2.h>
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) return 2;
    const int port = std::atoi(argv[1]);
    std::string body;
    if (argc == 5) {
        std::ifstream in(argv[4], std::ios::binary);
        if (!in) return 2;
        body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string host = "127.0.0.1:" + std::to_string(port);
    std::string request =
        std::string(argv[2]) + " " + argv[3] + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n";
    if (argc == 5) request += "Content-Type: application/json\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;

    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return 1;
    const DWORD limitMs = 15000;
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&limitMs), sizeof limitMs);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&limitMs), sizeof limitMs);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = ::htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) return 1;
    for (std::size_t done = 0; done < request.size();) {
        const int n = ::send(s, request.data() + done, static_cast<int>(request.size() - done), 0);
        if (n <= 0) return 1;
        done += static_cast<std::size_t>(n);
    }
    // The reply ends when the service closes the connection.
    std::string reply;
    char buffer[4096];
    for (int n; (n = ::recv(s, buffer, sizeof buffer, 0)) != 0;) {
        if (n < 0) return 1;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::closesocket(s);
    const auto headEnd = reply.find("\r\n\r\n");
    if (!reply.starts_with("HTTP/1.1 ") || reply.size() < 12 || headEnd == std::string::npos) return 1;
    const std::string out = reply.substr(9, 3) + "\n" + reply.substr(headEnd + 4);
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
