#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <deque>
#include <memory>
#include <vector>

class QSslServer;
class QSslSocket;

namespace pelko::testing {

// A loopback stand-in for the analytics batch endpoint: HTTPS on
// 127.0.0.1:<ephemeral> with a CA made for the run, answering POST
// /2/httpapi. It records every batch, answers with the scripted statuses (200
// once the script is empty) and can hold answers back to keep a request in
// flight. Requests that break the batch contract are listed in violations().
class AnalyticsSink {
public:
    AnalyticsSink();
    ~AnalyticsSink();
    AnalyticsSink(const AnalyticsSink &) = delete;
    AnalyticsSink &operator=(const AnalyticsSink &) = delete;

    [[nodiscard]] bool listening() const;
    // "127.0.0.1:<port>", the form the client's host setting takes.
    [[nodiscard]] QString hostPort() const;
    // A PEM file with the CA that signed the sink's certificate.
    [[nodiscard]] QString caFile() const { return _caFile; }

    struct Batch {
        QString apiKey;
        nlohmann::ordered_json events;  // the "events" array as sent
    };
    [[nodiscard]] const std::vector<Batch> &batches() const { return _batches; }
    [[nodiscard]] int eventCount() const;
    [[nodiscard]] QStringList violations() const { return _violations; }

    // Statuses for the next answers, in order.
    void scriptStatuses(std::initializer_list<int> statuses) { _statuses.insert(_statuses.end(), statuses); }
    // While holding, requests are recorded but not answered.
    void hold(bool on);
    [[nodiscard]] int heldCount() const { return int(_held.size()); }

private:
    struct Conn;
    void accept();
    void onReadable(Conn &c);
    void answer(QSslSocket *socket);

    QTemporaryDir _dir;
    QString _caFile;
    std::unique_ptr<QSslServer> _server;
    std::vector<std::unique_ptr<Conn>> _conns;
    std::vector<Batch> _batches;
    QStringList _violations;
    std::deque<int> _statuses;
    bool _holding = false;
    std::vector<QSslSocket *> _held;
};

}  // namespace pelko::testing
