// The installer download on loopback: 300 MiB streamed to a file and hashed
// as it is written. Reports the throughput and how far the resident memory
// grew during the download (the goal: under 20 MB, whatever the size).

#include "common/update/installer_download.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr qint64 kSize = 300LL * 1024 * 1024;
constexpr qint64 kPiece = 256 * 1024;

// Resident set size in bytes, from /proc.
qint64 residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            qint64 kb = 0;
            status >> kb;
            return kb * 1024;
        }
        std::getline(status, key);
    }
    return 0;
}

// Answers every request with `kSize` bytes, written a piece at a time as the
// socket drains, so the server itself holds no more than a piece or two.
class StreamingServer {
public:
    StreamingServer() {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = _server.nextPendingConnection()) serve(s);
        });
    }
    [[nodiscard]] quint16 port() const { return _server.serverPort(); }

private:
    void serve(QTcpSocket *s) {
        auto left = std::make_shared<qint64>(kSize);
        auto started = std::make_shared<bool>(false);
        const QByteArray piece(kPiece, 'p');
        const auto pump = [s, left, piece] {
            while (*left > 0 && s->bytesToWrite() < 2 * kPiece) {
                const qint64 n = std::min(*left, kPiece);
                s->write(piece.constData(), n);
                *left -= n;
            }
            if (*left == 0 && s->bytesToWrite() == 0) s->disconnectFromHost();
        };
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, started, pump] {
            if (!s->readAll().contains("\r\n\r\n") || *started) return;
            *started = true;
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kSize) +
                     "\r\nConnection: close\r\n\r\n");
            pump();
        });
        QObject::connect(s, &QTcpSocket::bytesWritten, s, [started, pump] {
            if (*started) pump();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
    QTcpServer _server;
};

void BM_InstallerDownload300MiB(benchmark::State &state) {
    StreamingServer server;
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("installer.exe"));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/installer.exe").arg(server.port()));
    qint64 growth = 0;
    for (auto _ : state) {
        const qint64 before = residentBytes();
        qint64 peak = before;
        auto run = downloadInstaller(nam, url, path, InstallerDownloadLimits{}, CancelToken::create(),
                                     [&peak](qint64, qint64) { peak = std::max(peak, residentBytes()); });
        const InstallerDownload got = QCoro::waitFor(std::move(run));
        if (!got.ok() || got.bytes != kSize) state.SkipWithError(got.error.toStdString().c_str());
        growth = std::max(growth, peak - before);
        QFile::remove(path);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    state.counters["rss_growth_MB"] = double(growth) / (1024.0 * 1024.0);
}
BENCHMARK(BM_InstallerDownload300MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
