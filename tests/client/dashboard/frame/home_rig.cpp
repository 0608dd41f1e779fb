/*
 * Builds the objects a home page needs and loads QML files over them in a view. The constructor
 * wires the connect flow to the controller fixture, then the screens to both, and leaves the view
 * empty until a show call. The show overloads end in one that sets the root's initial properties
 * and loads the file; the lookups then search below that root. The screens borrow from the flow,
 * and the pages from the screens, so teardown runs in reverse.
 */
#include "home_rig.h"

#include "common/antiblock/gateway_service.h"
#include "common/desktop_hooks/picker.h"
#include "manager/shell/hotkey_manager.h"
#include "support/quick_view.h"

#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// These macros pull in statically linked QML plugins, which the linker could otherwise drop,
// leaving their types unknown to the engine.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;

namespace {

// The program's scheduling, and the process's connect flow, which the
// dashboard's power button and hints read.
ControllerFixtureOptions asTheProgram(ControllerFixtureOptions fixture) {
    // Replaces whatever scheduler options the caller passed; the constructor dereferences
    // f.scheduler for the smart selection.
    fixture.scheduler = SchedulerServices::Options{};
    fixture.flow = &connectFlow();
    return fixture;
}

}  // namespace

HomeRig::HomeRig(QSize viewSize, ControllerFixtureOptions fixture, BootAccess *access, CheckinBackend *checkin,
                 ConnectCheckTiming checks, AccountBackend *accountPages)
    : size(viewSize), f(asTheProgram(std::move(fixture))), state(f.c()), shell(f.c()), account(gatewayParts()) {
    ConnectFlowDeps deps;
    // The registry is a file under the fixture's own home directory, so each rig's entries stay
    // with its fixture.
    deps.system.registry =
        std::make_shared<FileRegistry>(QString::fromStdString((f.home.path() / "registry.json").string()));
    deps.system.proxy = &proxy;
    deps.system.interfaces = [] { return QList<InterfaceInfo>(); };
    ConnectFlowOptions options;
    options.timing = checks;
    options.forceStore = std::make_shared<MemoryForceStore>();
    options.smartSelect = &f.scheduler->smartSelect();
    flow = std::make_unique<ConnectFlowServices>(f.ctl(), *f.flowPort, std::move(deps), options);
    // A given `access` replaces the rig's account for the dashboard only; the session stays on the
    // rig's account.
    screens =
        std::make_unique<ProgramScreens>(ProgramScreens::Deps{.dashboard = {.controller = f.ctl(),
                                                                            .system = shell.shell->system(),
                                                                            .flowScreen = flow->screen(),
                                                                            .flow = flow->flow(),
                                                                            .smartSelect = f.scheduler->smartSelect(),
                                                                            .account = access ? *access : account,
                                                                            .request = *f.request},
                                                              .session = account,
                                                              .picker = shell.shell->picker(),
                                                              .database = *f.db,
                                                              .preferences = *f.prefs,
                                                              .suspendHotKeys =
                                                                  [desktop = shell.shell.get()](bool on) {
                                                                      // The manager is looked up at each call, and with
                                                                      // none the request is dropped.
                                                                      if (HotKeyManager *m = desktop->hotkeys())
                                                                          m->setSuspended(on);
                                                                  },
                                                              .accountBackend = accountPages,
                                                              .checkinBackend = checkin,
                                                              .diagnosticsProbes = &diagnosticsProbes});
    home = &screens->home();
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(size);
    // Set before a file loads, so the first bindings on the size already see, say, 480 by 760.
    state.setViewSize(size.width(), size.height());
}

HomeRig::~HomeRig() {
    // An empty source deletes the root object while the services its bindings read still exist.
    view.setSource({});
    home = nullptr;
    screens.reset();
    flow.reset();
}

void HomeRig::show(const QString &file) { showUrl(QUrl(u"qrc:/qt/qml/Pelko/App/"_s + file)); }

void HomeRig::showUrl(const QUrl &url) {
    showUrl(url, {{u"appState"_s, QVariant::fromValue(&state)},
                  {u"shell"_s, QVariant::fromValue(shell.shell.get())},
                  {u"home"_s, QVariant::fromValue(home)}});
}

void HomeRig::showUrl(const QUrl &url, const QVariantMap &properties) {
    // Initial properties reach the root only as it is created, so they must precede the source.
    view.setInitialProperties(properties);
    view.setSource(url);
    // Load errors fail the test without stopping it, so callers still check the view's status.
    for (const auto &e : view.errors()) ADD_FAILURE() << e.toString().toStdString();
    view.show();
}

QQuickItem *HomeRig::below(QQuickItem *item, const QString &name) {
    return pelko::testing::quick::findItem(item, name);
}

QQuickItem *HomeRig::find(const QString &name) const { return below(view.rootObject(), name); }
