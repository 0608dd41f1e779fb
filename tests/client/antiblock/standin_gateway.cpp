#include "standin_gateway.h"

#include "common/antiblock/network_targets.h"
#include "support/wait_until.h"
#include "support/tree_path.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;

StandInGateway::StandInGateway(nlohmann::json config) {
    config["dir"] = _dir.path().string();
    // The build's own secret and rescue labels, so what the stand-in signs and
    // seals is what the client under test expects.
    const NetworkTargets build = NetworkTargets::builtIn();
    if (!config.contains("appSecretHex")) config["appSecretHex"] = build.appSecretHex.toStdString();
    if (!config.contains("rescueHkdfInfo")) config["rescueHkdfInfo"] = build.rescueHkdfInfo.toStdString();
    if (!config.contains("rescueAad")) config["rescueAad"] = build.rescueAad.toStdString();
    // Made before the start, so tests can drop files into it for the gateway to serve.
    std::filesystem::create_directories(_dir.path() / "files");
    _dir.write("config.json", config.dump());
    if (!_process.start(pelko::testing::treePath(PELKO_STANDIN_GATEWAY), {(_dir.path() / "config.json").string()})) {
        _error = _process.error();
        return;
    }
    const auto ready = _dir.path() / "ready.json";
    // The appearance of this file is the only sign of readiness; the ports are not known before
    // it.
    if (!pelko::testing::waitUntil([&] { return std::filesystem::exists(ready); }, 5s)) {
        _error = "stand-in gateway did not become ready: " + _process.stderrText();
        return;
    }
    const auto j = nlohmann::json::parse(_dir.read("ready.json"));
    _port = j["port"];
    _adminPort = j["adminPort"];
    _pin = QString::fromStdString(j["pin"].get<std::string>());
    _wrongPin = QString::fromStdString(j["wrongPin"].get<std::string>());
    _ca = QSslCertificate::fromPath(QString::fromStdString(j["caFile"].get<std::string>()));
    // Without a certificate the client could not verify the gateway's TLS, so an empty list counts
    // as a failed start.
    _ok = !_ca.isEmpty();
}

// Runs before the members are destroyed, so the process is told to stop while its folder still
// exists.
StandInGateway::~StandInGateway() { _process.terminate(500ms); }

QString StandInGateway::dohUrl(const char *ip, const char *path) const { return httpsUrl(ip, path); }

QString StandInGateway::httpsUrl(const char *ip, const char *path) const {
    // The path goes in last, so percent signs in it are not taken for place markers.
    return QStringLiteral("https://%1:%2%3").arg(QString::fromLatin1(ip)).arg(_port).arg(QString::fromLatin1(path));
}

std::string StandInGateway::http(const std::string &method, const std::string &path, const std::string &body) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(_adminPort));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    // The five seconds apply to each read, not to the whole exchange.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return {};
    }
    const std::string req = method + " " + path +
                            " HTTP/1.1\r\nHost: admin\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body;
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[65536];
    // The request asks for the connection to be closed, so the end of the answer is the end of the
    // stream. An error or a timeout ends the loop too.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    const auto split = out.find("\r\n\r\n");
    // Only the body is returned. A failed connection and an empty body look the same to the
    // caller.
    return split == std::string::npos ? std::string() : out.substr(split + 4);
}

void StandInGateway::configure(const nlohmann::json &patch) { http("POST", "/admin/config", patch.dump()); }

nlohmann::json StandInGateway::requests() {
    // With exceptions turned off, an empty or broken answer gives a discarded value instead of a
    // throw.
    return nlohmann::json::parse(http("GET", "/admin/requests", ""), nullptr, false);
}

void StandInGateway::clearRequests() { http("POST", "/admin/clear", ""); }
