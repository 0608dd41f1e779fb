#pragma once

// The connections and requests pages' services, made once with the home
// screen: each opening of a page gets a page object of its own, which ends
// with the page.

#include "common/result.h"
#include "models/state/app_state.h"
#include "providers/cells/state_cell.h"
#include "views/connection/connections_source.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppController;
class ConnectionsPage;
class Render;
class RequestsPage;

class ConnectionServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_MOC_INCLUDE("views/connection/connections_page.h")
    Q_MOC_INCLUDE("views/connection/requests_page.h")

public:
    using AfterNextFrame = std::function<void(std::function<void()>)>;

    ConnectionServices(ConnectionsSource &source, StateCell<Ring<TrackerInfo>> &requests, AfterNextFrame afterNextFrame,
                       QObject *parent = nullptr);
    // Over the controller's engine link and requests ring; the pages are
    // quiet while the shell's render is paused.
    static std::unique_ptr<ConnectionServices> forController(AppController &c, QObject *parent = nullptr);
    ~ConnectionServices() override;

    // The engine's getConnections answer read into records and their rows'
    // texts, as the worker does it for every refresh; an answer that does not
    // read is an error.
    static Result<ConnectionsSnapshot> readSnapshot(const std::string &reply);

    // Owned by the page that asked; it destroys the object when it goes.
    Q_INVOKABLE ConnectionsPage *createConnectionsPage();
    Q_INVOKABLE RequestsPage *createRequestsPage();

private:
    std::unique_ptr<ConnectionsSource> _ownSource;
    ConnectionsSource &_source;
    StateCell<Ring<TrackerInfo>> &_requests;
    AfterNextFrame _afterNextFrame;
    QPointer<Render> _render;
};
