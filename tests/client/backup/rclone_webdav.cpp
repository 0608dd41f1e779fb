/*
 * Runs rclone as a child process and reports success only once waitForPort() sees its port; uri()
 * reads the port and base URL stored by start(), so start() comes first.
 */
#include "rclone_webdav.h"

#include "support/free_port.h"

#include <QStandardPaths>

using namespace std::chrono_literals;

std::string RcloneWebDav::program() { return QStandardPaths::findExecutable(QStringLiteral("rclone")).toStdString(); }

bool RcloneWebDav::start(const std::filesystem::path &root, const std::string &user, const std::string &password,
                         const std::string &baseUrl) {
    const std::string exe = program();
    if (exe.empty()) {
        _error = "rclone is not installed";
        return false;
    }
    _baseUrl = baseUrl;
    // A port taken between the probe and rclone's bind is retried with another.
    for (int attempt = 0; attempt < 3; ++attempt) {
        _port = pelko::testing::freeLoopbackPort();
        // An empty config file keeps the user's own rclone settings out of the test.
        std::vector<std::string> args{
            "serve",  "webdav", root.string(), "--addr",   "127.0.0.1:" + std::to_string(_port), "--user", user,
            "--pass", password, "--config",    "/dev/null"};
        if (!baseUrl.empty()) args.insert(args.end(), {"--baseurl", baseUrl});
        // A failed launch returns at once, since another port would not cure it.
        if (!_child.start(exe, args)) {
            _error = _child.error();
            return false;
        }
        if (pelko::testing::waitForPort(_port, 15s)) return true;
        _error = "rclone did not listen: " + _child.stderrText();
        _child.terminate(1s);
    }
    // Reached after up to 3 x 15 s of waiting; _error keeps the last attempt's text.
    return false;
}

QString RcloneWebDav::uri() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_port) + QString::fromStdString(_baseUrl);
}
