// The live pages over the program's controller and the stand-in engine as a
// child process: a real connection through the engine's mixed port shows as a
// row on the connections page, filters by its chain chip and the search,
// opens its details and is closed from its row; the same connection reaches
// the requests page through the engine's request event, and the engine's log
// line about it reaches the logs page.

#include "common/throttler.h"
#include "controller/controller_fixture.h"
#include "controller/start_controller_ext.h"
#include "views/connection/connection_services.h"
#include "views/connection/connections_page.h"
#include "views/connection/requests_page.h"
#include "views/logs/log_rows_model.h"
#include "views/logs/logs_page.h"
#include "views/logs/logs_services.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "support/free_port.h"
#include "app_plugins.h"
#include "live_view_steps.h"
#include "support/quick_view.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using namespace live_view_steps;

// A connected client: the engine on its mixed port, logging, its request and
// log events listened to as the program listens.
struct Running {
    Running() : f(options()) {
        mixedPort = pelko::testing::freeLoopbackPort();
        f.c().config.patchClashConfigProvider.update([this](ClashConfig p) {
            p.mixedPort = mixedPort;
            p.logLevel = LogLevel::info;  // the engine's line about each connection
            return p;
        });
        (void)f.addProfile(1, standardProfile());
        started = f.startEngine() &&
                  f.run(SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::manual)) == StartOutcome::started;
        // The engine's log stream, once there is an engine to ask.
        f.c().config.appSettingProvider.update([](AppSettingProps s) {
            s.openLogs = true;
            return s;
        });
    }
    static ControllerFixtureOptions options() {
        ControllerFixtureOptions o;
        o.coreManager = true;
        return o;
    }
    ControllerFixture f;
    quint16 mixedPort = 0;
    bool started = false;
};

// A loopback server that accepts and holds, and a client that reaches it
// through the engine's mixed port with an HTTP CONNECT.
struct Tunnel {
    bool open(quint16 mixedPort, ControllerFixture &f) {
        if (!target.listen(QHostAddress::LocalHost)) return false;
        client.connectToHost(QHostAddress::LocalHost, mixedPort);
        const QByteArray where = "127.0.0.1:" + QByteArray::number(target.serverPort());
        client.write("CONNECT " + where + " HTTP/1.1\r\nHost: " + where + "\r\n\r\n");
        return f.drive([this] { return client.bytesAvailable() > 0 || target.hasPendingConnections(); }, 10s);
    }
    [[nodiscard]] QString title() const { return u"tcp://127.0.0.1:"_s + QString::number(target.serverPort()); }
    QTcpServer target;
    QTcpSocket client;
};

std::unique_ptr<QQuickView> show(QObject *services, const QString &file) {
    return pelko::testing::quick::showView(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_LIVE_VIEW_HOST)),
                                           {{u"services"_s, QVariant::fromValue(services)}, {u"viewFile"_s, file}});
}

QString rowText(QQuickItem *row, const QString &part) {
    QQuickItem *text = row ? pelko::testing::quick::findItem(row, part) : nullptr;
    return text ? text->property("text").toString() : QString();
}

QString names(QQuickItem *item) {
    if (!item) return {};
    QString out = item->objectName() + u' ';
    for (QQuickItem *child : item->childItems()) out += names(child);
    return out;
}

}  // namespace

TEST(LivePagesWithTheEngine, AConnectionThroughTheMixedPortOnEveryPage) {
    Running run;
    ControllerFixture &f = run.f;
    ASSERT_TRUE(run.started) << f.logLines().join(u'\n').toStdString();
    Throttler::instance().cancel(FunctionTag::requests);
    Throttler::instance().cancel(FunctionTag::logs);
    auto connections = ConnectionServices::forController(f.ctl());
    auto view = show(connections.get(), u"qrc:/qt/qml/Pelko/App/ConnectionsView.qml"_s);
    ConnectionsPage *page = pageModel<ConnectionsPage>(*view);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(f.drive([&] { return find(*view, u"connectionsEmpty"_s) != nullptr && page->refreshes() > 0; }));

    Tunnel tunnel;
    ASSERT_TRUE(tunnel.open(run.mixedPort, f));
    // The loop's next refresh brings the row, a second later at most.
    QQuickItem *row = nullptr;
    ASSERT_TRUE(f.drive(
        [&] {
            for (const TrackerRow &r : page->rows()->rows())
                if (r.title == tunnel.title()) row = find(*view, u"trackerRow_"_s + r.id);
            return row != nullptr;
        },
        5s));
    const QString id = row->property("entryId").toString();
    EXPECT_EQ(rowText(row, u"rowTitle"_s), tunnel.title());
    for (const TrackerInfo &info : page->rows()->infos()) {
        if (info.id != id) continue;
        EXPECT_EQ(info.chains, (QStringList{u"A"_s, u"Other"_s}));
    }

    // Its details, as the engine described it.
    click(*view, row, {200, 20});
    ASSERT_TRUE(f.drive([&] { return find(*view, u"trackerDetails"_s) != nullptr; }, 3s));
    const QString address = tunnel.title().mid(int(qstrlen("tcp://")));
    EXPECT_TRUE(f.drive([&] { return rowText(find(*view, u"detail_destination"_s), u"detailValue"_s) == address; }, 3s))
        << names(find(*view, u"trackerDetails"_s)).toStdString();
    EXPECT_EQ(find(*view, u"detail_host"_s), nullptr);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(f.drive([&] { return find(*view, u"trackerDetails"_s) == nullptr; }, 3s));

    // The chain chip and the search filter what the engine gave.
    click(*view, pelko::testing::quick::findItem(row, u"chainChip_Other"_s));
    ASSERT_TRUE(f.drive([&] { return page->keywords() == QStringList{u"Other"_s}; }, 3s));
    EXPECT_EQ(page->rows()->count(), 1);
    page->setQuery(u"no such host"_s);
    EXPECT_TRUE(f.drive([&] { return find(*view, u"connectionsEmpty"_s) != nullptr; }, 3s));
    page->setQuery(u"127.0.0.1"_s);
    ASSERT_TRUE(f.drive([&] { return (row = find(*view, u"trackerRow_"_s + id)) != nullptr; }, 3s));
    // The list emptied and filled again: a tap still opens this row's details.
    click(*view, row, {200, 20});
    EXPECT_TRUE(f.drive([&] { return rowText(find(*view, u"detail_destination"_s), u"detailValue"_s) == address; }, 3s))
        << names(find(*view, u"trackerDetails"_s)).toStdString();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(f.drive([&] { return find(*view, u"trackerDetails"_s) == nullptr; }, 3s));

    // Closed from its row: the engine drops the tunnel and the refresh that
    // follows at once leaves the page empty.
    // The refreshes since the row was found may have placed its delegate anew:
    // find it again rather than touch an item that may be gone.
    ASSERT_TRUE(f.drive([&] { return (row = find(*view, u"trackerRow_"_s + id)) != nullptr; }, 3s));
    const int before = page->refreshes();
    click(*view, pelko::testing::quick::findItem(row, u"closeConnection"_s));
    EXPECT_GT(page->refreshes(), before);
    EXPECT_TRUE(f.drive([&] { return tunnel.client.state() == QAbstractSocket::UnconnectedState; }, 5s));
    EXPECT_TRUE(f.drive([&] { return find(*view, u"connectionsEmpty"_s) != nullptr; }, 5s));
    EXPECT_EQ(f.traced(u"closeConnection"_s).size(), 1);
    view.reset();

    // The engine announced the connection: the requests page lists it.
    auto requestsView = show(connections.get(), u"qrc:/qt/qml/Pelko/App/RequestsView.qml"_s);
    EXPECT_TRUE(f.drive([&] { return find(*requestsView, u"trackerRow_"_s + id) != nullptr; }, 3s));
    requestsView.reset();

    // And logged it, with logging on: the logs page shows the engine's line.
    auto logs = LogsServices::forController(f.ctl(), nullptr);
    auto logsView = show(logs.get(), u"qrc:/qt/qml/Pelko/App/LogsView.qml"_s);
    LogsPage *logsPage = pageModel<LogsPage>(*logsView);
    ASSERT_NE(logsPage, nullptr);
    const QString logged = u"--> "_s + address;
    EXPECT_TRUE(f.drive(
        [&] {
            for (const Log &l : logsPage->rows()->logs())
                if (l.payload.contains(logged)) return true;
            return false;
        },
        3s))
        << pelko::record::text(f.c().app.logsProvider.value()->list()).toStdString() << " startLog sent "
        << f.traced(u"startLog"_s).size();
}
