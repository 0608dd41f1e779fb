// Stand-in operator gateway for tests and local runs: TLS listeners on loopback
// addresses (one shared port) with per-address fault modes, serving the gateway,
// a DNS-over-HTTPS JSON resolver and the fallback files over HTTPS with the test
// CA, and a plain HTTP listener on 127.0.0.1 for the admin interface (which
// serves the same files).
//
//   pelko_standin_gateway <config.json>
//
// The config names the run folder ("dir"); the program writes ca.pem and, once
// every listener is up, client-overrides.json (a client's network override file
// naming this stand-in for every target, client_overrides.h) with the files it
// needs, then ready.json {"port", "adminPort", "pin", "wrongPin", "caFile",
// "clientOverrides"}.
#include "client_overrides.h"
#include "gateway_ops.h"
#include "test_ca.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

using namespace standin;
namespace fs = std::filesystem;

namespace {

// Applied on its own to the buffered head and to the declared body length: 4 * 1024 * 1024 is
// 4194304 bytes. A request past either limit is dropped without an answer.
constexpr size_t kMaxRequest = 4 * 1024 * 1024;

// Returns a listening descriptor the caller owns, or -1 with the socket already closed. Port 0
// lets the kernel pick a free port, which portOf then reads back.
int listenOn(const std::string &ip, uint16_t port, int backlog) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // SO_REUSEADDR lets a fixed port be bound again while connections of an earlier run are still
    // in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint16_t portOf(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    return ntohs(a.sin_port);
}

// The limit holds for each single recv or send, not for the whole request; when it runs out the
// call fails with EAGAIN, which stall counts.
void setTimeouts(int fd, int seconds) {
    timeval tv{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// A byte stream over TLS or plain TCP.
struct Stream {
    int fd;
    // Null selects plain recv and send. The stream owns neither the descriptor nor the TLS
    // session; serveTls and servePlain release them.
    SSL *ssl = nullptr;
    int read(char *buf, int n) {
        return ssl ? SSL_read(ssl, buf, n) : static_cast<int>(::recv(fd, buf, static_cast<size_t>(n), 0));
    }
    // One call may take only part of the data, so the loop goes on from the offset reached. False
    // means the peer is gone, an error or a send timeout, possibly after part was sent.
    bool write(const std::string &s) {
        size_t off = 0;
        while (off < s.size()) {
            int w = ssl ? SSL_write(ssl, s.data() + off, static_cast<int>(s.size() - off))
                        : static_cast<int>(::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL));
            if (w <= 0) return false;
            off += static_cast<size_t>(w);
        }
        return true;
    }
};

// Reads up to the blank line, then as much body as Content-Length announces. False covers a closed
// or timed-out connection, an oversized request and an unusable length; both callers then close
// without answering.
bool readRequest(Stream &s, HttpRequest &req) {
    std::string buf;
    char chunk[16384];
    size_t headEnd = std::string::npos;
    // The whole buffer is searched after each read, so a terminator split between two reads is
    // still found.
    while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
        int n = s.read(chunk, sizeof chunk);
        if (n <= 0 || buf.size() > kMaxRequest) return false;
        buf.append(chunk, static_cast<size_t>(n));
    }
    std::istringstream head(buf.substr(0, headEnd));
    std::string line;
    std::getline(head, line);
    std::istringstream first(line);
    std::string target;
    first >> req.method >> target;
    // "/version?x=1" gives path "/version" and query "x=1". Without a '?' the position is npos and
    // substr keeps the whole target.
    const size_t q = target.find('?');
    req.path = target.substr(0, q);
    if (q != std::string::npos) req.query = target.substr(q + 1);
    while (std::getline(head, line)) {
        // getline splits at the line feed only, so the carriage return is still there, except on
        // the last header line, where the head was cut before it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        std::string value = line.substr(colon + 1);
        // For a value of spaces only, find_first_not_of gives npos and the erase empties it.
        value.erase(0, value.find_first_not_of(' '));
        req.headers.emplace_back(name, value);
    }
    size_t length = 0;
    try {
        // A missing header means no body. stoul throws on text that is no number and on overflow,
        // and the request is then rejected.
        if (const auto cl = req.header("content-length"); !cl.empty()) length = std::stoul(cl);
    } catch (...) {
        return false;
    }
    if (length > kMaxRequest) return false;
    // Reads do not stop at the end of the head, so the first body bytes may already be in the
    // buffer; 4 skips the blank-line terminator.
    req.body = buf.substr(headEnd + 4);
    while (req.body.size() < length) {
        int n = s.read(chunk, sizeof chunk);
        if (n <= 0) return false;
        req.body.append(chunk, static_cast<size_t>(n));
    }
    // Drops bytes that came in beyond the declared length; a connection serves one request only.
    req.body.resize(length);
    return true;
}

std::string render(const HttpAnswer &a, bool chunked) {
    std::ostringstream o;
    o << "HTTP/1.1 " << a.status << (a.status == 200 ? " OK" : " Error") << "\r\n";
    o << "Content-Type: " << a.contentType << "\r\n";
    for (const auto &[k, v] : a.headers) o << k << ": " << v << "\r\n";
    if (chunked) {
        o << "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        // Seven-byte pieces with an extension on each size line: a 16-byte body goes out as chunks
        // of 7, 7 and 2, then the closing zero chunk. An empty body sends only the closing chunk.
        for (size_t off = 0; off < a.body.size(); off += 7) {
            const std::string part = a.body.substr(off, 7);
            o << std::hex << part.size() << std::dec << ";ext=1\r\n" << part << "\r\n";
        }
        o << "0\r\n\r\n";
    } else {
        o << "Content-Length: " << a.body.size() << "\r\nConnection: close\r\n\r\n" << a.body;
    }
    return o.str();
}

// Shared by reference among all connection threads. The two contexts are set before any listener
// thread starts and are only read afterwards.
struct Server {
    Gateway gateway;
    SSL_CTX *good = nullptr;
    SSL_CTX *stray = nullptr;
};

// Holds an accepted connection without a word until the client gives up
// (or a minute passes).
void stall(int fd) {
    char buf[4096];
    // Only receive timeouts count: six of the 10 seconds set in serveTls make the minute. Bytes
    // the client sends are read and thrown away without advancing the count.
    for (int idle = 0; idle < 6;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
        if (n < 0) ++idle;
    }
    ::close(fd);
}

// Owns the descriptor and closes it on every path. The behaviour is looked up once per connection,
// so a mode changed through the admin interface applies from the next connection on.
void serveTls(Server &srv, int fd, std::string ip) {
    setTimeouts(fd, 10);
    const AddressBehaviour b = srv.gateway.behaviourOf(ip);
    if (b.mode == Mode::tlsStall) return stall(fd);
    if (b.mode == Mode::tlsFail) {
        // The client expects a TLS record here, so these bytes make its handshake fail at once
        // instead of timing out.
        const std::string junk = "HTTP/1.1 400 Bad Request\r\n\r\nnot tls";
        ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
        ::close(fd);
        return;
    }
    // The certificate goes out during the handshake, so the context has to be chosen before
    // SSL_accept.
    SSL *ssl = SSL_new(b.mode == Mode::wrongPin ? srv.stray : srv.good);
    SSL_set_fd(ssl, fd);
    Stream s{fd, ssl};
    HttpRequest req;
    if (SSL_accept(ssl) == 1 && readRequest(s, req)) {
        HttpAnswer a = srv.gateway.handle(req, ip);
        // The request has already been handled when the waiting starts, so its effects stand even
        // if the client gives up. Both delays add up: a slowMs of 200 and a held answer of 300
        // take 500 ms.
        if (b.mode == Mode::slow) std::this_thread::sleep_for(std::chrono::milliseconds(srv.gateway.slowMs()));
        if (const int held = srv.gateway.delayMsOf(req.path); held > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(held));
        s.write(render(a, srv.gateway.chunked()));
        SSL_shutdown(ssl);
    }
    // SSL_set_fd leaves the descriptor with the caller, so freeing the session does not close it.
    SSL_free(ssl);
    ::close(fd);
}

void servePlain(Server &srv, int fd) {
    setTimeouts(fd, 10);
    Stream s{fd};
    HttpRequest req;
    if (readRequest(s, req)) {
        HttpAnswer a{404, "text/plain", {}, "not found"};
        // This path and "/admin/clear" answer to any method; only "/admin/config" insists on POST,
        // and a GET of it is looked up as a file.
        if (req.path == "/admin/requests") {
            a = {200, "application/json", {}, srv.gateway.recorded().dump()};
        } else if (req.path == "/admin/clear") {
            srv.gateway.clearRecorded();
            a = {200, "application/json", {}, "{}"};
        } else if (req.path == "/admin/config" && req.method == "POST") {
            // Parsing does not throw: text that is not JSON arrives in configure as a discarded
            // value. Whatever configure throws is answered as 400 with its message.
            auto patch = nlohmann::json::parse(req.body, nullptr, false);
            try {
                srv.gateway.configure(patch);
                a = {200, "application/json", {}, "{}"};
            } catch (const std::exception &e) {
                a = {400, "text/plain", {}, e.what()};
            }
        } else if (req.method == "GET") {
            a = srv.gateway.file(req.path);
        }
        // Admin answers carry a Content-Length even while chunked answers are switched on for the
        // TLS side.
        s.write(render(a, false));
    }
    ::close(fd);
}

// Never returns. Each connection gets its own detached thread, so a stalled or delayed one does
// not hold up the others.
void acceptLoop(Server &srv, int listenFd, std::string ip, bool tls) {
    for (;;) {
        int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        std::thread([&srv, fd, ip, tls] { tls ? serveTls(srv, fd, ip) : servePlain(srv, fd); }).detach();
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: pelko_standin_gateway <config.json>\n";
        return 2;
    }
    // SSL_write cannot be given MSG_NOSIGNAL, so without this a client that hangs up early would
    // end the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::ifstream in(argv[1]);
    // A file that cannot be read and one that is not JSON both give a discarded value, which the
    // object test below turns away.
    nlohmann::json config = nlohmann::json::parse(in, nullptr, false);
    if (!config.is_object()) {
        std::cerr << "config is not a JSON object\n";
        return 2;
    }
    const fs::path dir = config.at("dir").get<std::string>();
    std::vector<std::string> names = config.value("dnsNames", std::vector<std::string>{"localhost"});
    std::vector<std::string> ips;
    for (const auto &a : config.value("addresses", nlohmann::json::array())) ips.push_back(a.at("ip"));
    ips.push_back("127.0.0.1");

    const TestPki pki = makeTestPki(names, ips);
    std::ofstream(dir / "ca.pem") << pki.caPem;

    // Static because the detached threads keep references to it for the life of the process.
    static Server srv{Gateway(config), nullptr, nullptr};
    srv.good = makeServerContext(pki.server);
    srv.stray = makeServerContext(pki.stray);

    // One port for every address: bind the first to port 0, the rest to the same.
    std::vector<int> dummies;
    uint16_t port = 0;
    // The port the kernel picks for the first address may be taken on a later one. Then every
    // socket of the round is closed, the port goes back to 0 and a new round starts.
    for (int tries = 0; tries < 20; ++tries) {
        std::vector<std::pair<int, std::string>> fds;
        bool ok = true;
        for (const auto &a : config.value("addresses", nlohmann::json::array())) {
            const std::string ip = a.at("ip");
            const std::string mode = a.value("mode", std::string("ok"));
            const int fd = listenOn(ip, port, mode == "blackhole" ? 1 : 128);
            if (fd < 0) {
                ok = false;
                break;
            }
            if (port == 0) port = portOf(fd);
            fds.emplace_back(fd, ip);
        }
        if (!ok) {
            for (auto &[fd, ip] : fds) ::close(fd);
            port = 0;
            continue;
        }
        // Threads start only once all addresses are bound, so none can be accepting on a
        // descriptor that a failed round closes.
        for (auto &[fd, ip] : fds) {
            if (srv.gateway.behaviourOf(ip).mode == Mode::blackhole) {
                // Fill the accept queue (backlog 1 holds two) and never accept:
                // further SYNs are dropped, so a client's connect hangs as on a
                // filtered route.
                for (int i = 0; i < 2; ++i) {
                    int d = ::socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in a{};
                    a.sin_family = AF_INET;
                    a.sin_port = htons(port);
                    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
                    ::connect(d, reinterpret_cast<sockaddr *>(&a), sizeof a);
                    // Kept open for good: closing these would give up the queue places they hold.
                    dummies.push_back(d);
                }
                // With no accept loop started, changing the mode of this address at run time does
                // not make it answer.
                continue;
            }
            std::thread(acceptLoop, std::ref(srv), fd, ip, true).detach();
        }
        break;
    }
    const int adminFd = listenOn("127.0.0.1", 0, 64);
    std::thread(acceptLoop, std::ref(srv), adminFd, std::string("127.0.0.1"), false).detach();

    writeClientFiles(dir / "files");
    {
        // The inner block closes the stream, so the file is complete before ready.json names it.
        std::ofstream out(dir / "client-overrides.json");
        out << clientOverrides(config, port, portOf(adminFd), dir / "ca.pem").dump(1);
    }
    nlohmann::json ready{{"port", port},
                         {"adminPort", portOf(adminFd)},
                         {"pin", pki.server.pin},
                         {"wrongPin", pki.stray.pin},
                         {"caFile", (dir / "ca.pem").string()},
                         {"clientOverrides", (dir / "client-overrides.json").string()}};
    {
        // Written under another name and renamed within the folder, so a process waiting for
        // ready.json never reads half a file.
        std::ofstream out(dir / "ready.json.tmp");
        out << ready.dump();
    }
    fs::rename(dir / "ready.json.tmp", dir / "ready.json");
    std::cout << "READY " << ready.dump() << std::endl;
    // Returning would end the process and the detached threads with it.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
