#pragma once

// Activation links between two starts of the program. The first start (it
// holds the single-instance lock) listens on a local socket of its own user
// next to the lock file; a second start, which ends at once, forwards the URI
// it was started with there. A link is taken only from a peer of the same
// user, only up to 8 KiB, and only for a registered scheme; what comes before
// a subscriber listens waits, up to 16 links (the oldest dropped beyond).

#include "common/lifetime.h"
#include "platform/desktop/app_links.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

class LocalLinkChannel final : public QObject, public AppLinks {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalLinkChannel)

public:
    static constexpr qsizetype kMaxLinkBytes = 8 * 1024;
    static constexpr qsizetype kMaxWaiting = 16;
    static constexpr std::chrono::milliseconds kPeerLimit{2000};

    // `schemes`: the schemes links may have (compared without letter case).
    LocalLinkChannel(QString socketPath, QStringList schemes, QObject *parent = nullptr);
    ~LocalLinkChannel() override;

    // The socket for a home directory: "PelkoClient.link" beside the lock
    // file, or, where that path is too long for a socket, a name made from
    // the home directory in the user's runtime directory.
    [[nodiscard]] static QString socketPathFor(const QString &homeDir);

    // Starts listening; only the holder of the single-instance lock calls it
    // (a socket file left by a dead instance is replaced). False on failure.
    bool listen();
    // A URI the program was started with: handed on like a forwarded one.
    void deliver(const QString &uri);

    std::shared_ptr<void> subscribe(std::function<void(const QString &uri)> onLink) override;
    // Links kept for the next subscriber.
    [[nodiscard]] const QStringList &waiting() const { return _waiting; }

    // The second start's side: sends `uri` to the running instance within
    // `limit`. False when nobody listens or the send failed.
    static bool forward(const QString &socketPath, const QString &uri,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

    // A URI of one of `schemes`, within the size limit.
    [[nodiscard]] static bool acceptable(const QString &uri, const QStringList &schemes);

private:
    void onConnection();
    void onReadable(QLocalSocket *socket);
    void dispatch(const QString &uri);

    QString _path;
    QStringList _schemes;
    std::unique_ptr<QLocalServer> _server;
    std::function<void(const QString &)> _listener;
    quint64 _listenerId = 0;
    QStringList _waiting;
    Lifetime _lifetime;
};
