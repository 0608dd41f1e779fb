#pragma once

// The subscription refresh the user asks for from the node selector card and
// the node selection page: fetch the gateway's subscription again (never a
// cached copy), store it over the matching profile or as a new one, make it
// current and apply it, then let a pending wish to connect run. It lives as
// long as the application, so a refresh that outlives its page still lands.
// One refresh runs at a time: a call while one runs shares its outcome.

#include "common/lifetime.h"
#include "common/request/http_client.h"
#include "models/profile/profile.h"
#include "common/result.h"
#include "views/dashboard/selector/refresh_result.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AppController;
class Request;
class BootAccess;
class StateContainer;
template <class T>
class Completer;

class SubscriptionRefresher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    struct Ports {
        // The gateway's subscription address; none when not signed in.
        std::function<QCoro::Task<std::optional<QString>>()> fetchSubscribeUrl;
        std::function<bool()> isAttached;
        // A forced download of the address.
        std::function<QCoro::Task<Result<HttpResponse>>(QString url)> download;
        std::function<QCoro::Task<Result<Profile>>(Profile profile, QByteArray bytes)> saveFile;
        // Stores the profile, makes it current and applies it.
        std::function<QCoro::Task<>(Profile profile)> putAndApply;
        std::function<QCoro::Task<>(QString reason)> consumePendingAutoConnect;
        std::function<void(const QString &message)> warn{};  // the application log by default
    };

    SubscriptionRefresher(StateContainer &container, Ports ports, QObject *parent = nullptr);
    // The address comes from `access`, which must outlive the refresher.
    static std::unique_ptr<SubscriptionRefresher> forController(AppController &c, Request &request, BootAccess &access,
                                                                QObject *parent = nullptr);
    ~SubscriptionRefresher() override;

    [[nodiscard]] bool running() const { return static_cast<bool>(_current); }

    // Never throws; a call while a refresh runs waits for that one.
    QCoro::Task<SubscriptionRefreshResult> refresh();
    // For screens: runs refresh() and reports through finished().
    Q_INVOKABLE void start();

    enum Outcome { Refreshed, Skipped, Failed };
    Q_ENUM(Outcome)

Q_SIGNALS:
    void runningChanged();
    // Kind is an Outcome (SubscriptionRefreshResult::Kind, in its order);
    // every call of start() gets one.
    void finished(int kind, const QString &error);

private:
    QCoro::Task<SubscriptionRefreshResult> run();
    QCoro::Task<SubscriptionRefreshResult> steps();

    StateContainer &_container;
    Ports _ports;
    std::shared_ptr<Completer<SubscriptionRefreshResult>> _current;
    Lifetime _lifetime;
};
