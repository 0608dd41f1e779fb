#pragma once

// The home screen over a real application controller (stand-in engine on a
// loopback link, not started unless a test starts it), the desktop shell's
// in-process stand-ins, the connect flow and the smart selection: the home
// services as the application makes them, shown in a QQuickView.

#include "views/root/app_state_qml.h"
#include "controller/connect_flow_services.h"
#include "controller/scheduler_services.h"
#include "controller/controller_fixture.h"
#include "controller/gateway_boot_account.h"
#include "flow/fake_flow_host.h"
#include "platform/file_registry.h"
#include "plugins/proxy/proxy.h"
#include "desktop/shell_fixture.h"
#include "application/screens/program_screens.h"
#include "views/home/home_services.h"
#include "diagnostics/idle_probes.h"
#include "support/event_loop.h"
#include "support/quick_motion.h"

class AccountBackend;
class CheckinBackend;

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <functional>
#include <memory>

struct HomeRig {
    // `access`: where the subscription's address comes from (the subscription
    // refresh, the account pages); the process's gateway client by default.
    // `checkin`: what the dashboard's check-in card asks; none: no card.
    // `checks`: the connect flow's timing (its checks reach the network).
    // `accountPages`: what the account pages ask; none: they show nothing.
    explicit HomeRig(QSize size = {760, 760}, ControllerFixtureOptions fixture = {}, BootAccess *access = nullptr,
                     CheckinBackend *checkin = nullptr, ConnectCheckTiming checks = {},
                     AccountBackend *accountPages = nullptr);
    ~HomeRig();

    // Shows `file` of the application's module with the rig's objects.
    void show(const QString &file);
    // Shows a QML file from anywhere (one wrapping a file of the module) with them.
    void showUrl(const QUrl &url);
    // Shows a QML file from anywhere with these initial properties alone (a
    // host of one page: the rig's state and the page's own object).
    void showUrl(const QUrl &url, const QVariantMap &properties);
    // Along the visual tree: pages in a stack are not the stack's QObject children.
    static QQuickItem *below(QQuickItem *item, const QString &name);
    [[nodiscard]] QQuickItem *find(const QString &name) const;
    bool wait(const std::function<bool()> &done, int ms = 5000) { return f.drive(done, std::chrono::milliseconds(ms)); }
    // Until nothing in the window is on its way, a dialog's or page's
    // entrance included: a tap during an entrance lands where the control
    // passes, not where it stays. The pictures' stepped clock holds every
    // animation until the picture, so there only layouts and stacks count.
    bool arrive(int ms = 3000) {
        static const bool stepped = qEnvironmentVariableIntValue("PELKO_PICTURES") == 1;
        const pelko::testing::quick::Motion motion{.animations = !stepped};
        // What the last input queued runs first, as the window's loop runs it
        // between two inputs (items a model change let go are deleted then).
        drainEvents();
        return wait([&] { return !pelko::testing::quick::inMotion(view, motion); }, ms);
    }

    QSize size;
    ControllerFixture f;
    AppStateQml state;
    ShellFixture shell;
    plugins::Proxy proxy;
    std::unique_ptr<ConnectFlowServices> flow;
    // The process's gateway client, as the application's account is.
    GatewayBootAccount account;
    IdleDiagnosticsProbes diagnosticsProbes;
    std::unique_ptr<ProgramScreens> screens;
    // What the home page receives, as the application hands it over.
    HomeServices *home = nullptr;
    QQuickView view;
};
