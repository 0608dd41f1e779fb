#pragma once

// The client side of the helper service's loopback HTTP API. Every call gives
// up once its limit has passed since it began, however the answer trickles
// in; any error, time-out or status other than 200 is false.
// Requests never go through a proxy.

#include "common/helper_address.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QString>

#include <chrono>
#include <memory>

class HelperClient {
public:
    static constexpr quint16 defaultPort = HelperAddress::defaultPort;

    struct Options {
        quint16 port = defaultPort;
        QString expectedDigest;
        QString corePath;
        std::chrono::milliseconds limit{2000};
    };
    // The port comes from PELKO_HELPER_PORT when set (the helper service's
    // host reads the same variable), else 48732.
    [[nodiscard]] static quint16 portFromEnvironment();

    explicit HelperClient(Options options);
    ~HelperClient();
    HelperClient(const HelperClient &) = delete;
    HelperClient &operator=(const HelperClient &) = delete;

    // GET /ping: true when the body equals the expected engine digest.
    QCoro::Task<bool> pingHelper();
    // POST /start {"path", "arg"}: true on 200 with an empty body.
    QCoro::Task<bool> startCoreByHelper(QString arg);
    // POST /stop: true on 200 with an empty body.
    QCoro::Task<bool> stopCoreByHelper();

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    QCoro::Task<Answer> call(QString path, QByteArray method, QByteArray body);

    Options _options;
    std::unique_ptr<QNetworkAccessManager> _nam;
};
