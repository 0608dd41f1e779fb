// The geodata resources page on screen: each row's file line, address and
// chips, the busy indicator in place of "Sync", the address dialog with and
// without "Reset"; the pictures, light and dark, and right to left.

#include "common/completer.h"
#include "support/fake_clock.h"
#include "views/resources/geo_data_source.h"
#include "views/resources/resources_page.h"
#include "views/resources/resources_services.h"
#include "widgets/theme.h"

#include <QFile>
#include <QGuiApplication>
#include <QStyleHints>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "dashboard/pictures.h"
#include "support/event_loop.h"
#include "support/quick_view.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

#include <deque>

// Names the statically linked plugins, so that the view's QML types are there when the host loads
// it.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;

namespace {

// Holds each download until answer() is called, which keeps the busy indicator on screen for the
// checks and the pictures.
class ViewGeoData final : public GeoDataSource {
public:
    QCoro::Task<QString> updateGeoData(UpdateGeoDataParams) override {
        auto pending = std::make_shared<Completer<QString>>();
        // The queue and the suspended coroutine share it, so taking it off the queue does not end
        // its life before the coroutine has resumed.
        _pending.push_back(pending);
        co_return co_await *pending;
    }
    void showMessage(const QString &title, const QString &message) override { messages.append(title + message); }
    // Needs a waiting download, and ends the oldest one; an empty text is a success.
    void answer(const QString &error) {
        auto next = _pending.front();
        _pending.pop_front();
        next->complete(error);
    }
    QStringList messages;

private:
    std::deque<std::shared_ptr<Completer<QString>>> _pending;
};

// GEOIP.dat of 4.2MB written three days before the clock's now, GEOSITE.dat
// of 1.5KB an hour before; the other two are missing.
struct ViewRig {
    // Reads the time from the shared clock, so a test must create its FakeClock before the rig for
    // the ages to be fixed.
    ViewRig() {
        const auto place = [this](const QString &name, qint64 size, qint64 secondsAgo) {
            QFile file(home.path() + u'/' + name);
            file.open(QIODevice::WriteOnly);
            file.resize(size);
            // The time is set last, because resizing the file would renew it, and while the file
            // is still open, as setFileTime needs.
            file.setFileTime(Clock::instance().now().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
        };
        // 4,404,019 bytes divided by 1,048,576 is 4.2, shown as "4.2MB". The extra 60 seconds put
        // the age just past three full days, so it reads "3 days ago".
        place(u"GEOIP.dat"_s, 4'404'019, 3 * 86'400 + 60);
        place(u"GEOSITE.dat"_s, 1536, 3'700);
        // GEOSITE starts with an address other than the default, so its dialog has something to
        // reset; GEOIP keeps the default.
        ClashConfig changed = patch.value();
        changed.geoXUrl.geosite = u"https://mirror.example.org/geodata/geosite.dat"_s;
        patch.set(changed);
    }
    // Loads a host scene and hands it the services and the view to show. Callers keep the returned
    // view in a variable declared after the rig, so it is destroyed before the services it uses.
    std::unique_ptr<QQuickView> show() {
        return pelko::testing::quick::showView(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_LIVE_VIEW_HOST)),
                                               {{u"services"_s, QVariant::fromValue(&services)},
                                                {u"viewFile"_s, u"qrc:/qt/qml/Pelko/App/ResourcesView.qml"_s}});
    }
    QTemporaryDir home;
    StateCell<ClashConfig> patch;
    ViewGeoData engine;
    ResourcesServices services{engine, patch, home.path()};
};

QQuickItem *find(QQuickView &view, const QString &name) {
    return pelko::testing::quick::findItem(view.contentItem(), name, true);
}

// Clicks the middle of the item, mapped to the window. A missing item is a failure here, but the
// ASSERT leaves just this function and the caller goes on.
void click(QQuickView &view, QQuickItem *target) {
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

// Gives the body inside the named chip, or null if the chip is not there; click() then reports the
// null.
QQuickItem *chip(QQuickView &view, const QString &name) {
    QQuickItem *c = find(view, name);
    return c ? pelko::testing::quick::findItem(c, u"chipBody"_s) : nullptr;
}

}  // namespace

// Walks through one held download and two dialogs on the same page. Each click is followed by a
// wait for its effect, since the scene changes as the event loop turns.
TEST(ResourcesView, SyncShowsTheBusyIndicatorAndTheDialogOffersResetOnlyForAChangedAddress) {
    const pelko::testing::FakeClock clock;
    ViewRig r;
    auto view = r.show();
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"geoRow_GEOIP"_s) != nullptr; }));
    EXPECT_EQ(pelko::testing::quick::findItem(find(*view, u"geoRow_GEOIP"_s), u"geoFileLine"_s)->property("text"),
              u"4.2MB  ·  3 days ago"_s);

    click(*view, chip(*view, u"geoSync_MMDB"_s));
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"geoBusy_MMDB"_s) != nullptr; }));
    EXPECT_EQ(find(*view, u"geoSync_MMDB"_s), nullptr);
    r.engine.answer(u"no network"_s);
    EXPECT_TRUE(spinUntil([&] { return find(*view, u"geoSync_MMDB"_s) != nullptr; }));
    // Title and text are joined without a separator, so this also shows that the title is empty.
    EXPECT_EQ(r.engine.messages, QStringList{u"no network"_s});

    // The default address: "Submit" alone; a changed one: "Reset" restores the default.
    click(*view, chip(*view, u"geoEdit_GEOIP"_s));
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"geoUrlSubmit"_s) != nullptr; }));
    EXPECT_EQ(find(*view, u"geoUrlReset"_s), nullptr);
    click(*view, find(*view, u"geoUrlSubmit"_s));  // unchanged: nothing
    // The first dialog has to be gone before the next one opens, otherwise the search below could
    // find its buttons.
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"geoUrlSubmit"_s) == nullptr; }));
    click(*view, chip(*view, u"geoEdit_GEOSITE"_s));
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"geoUrlReset"_s) != nullptr; }));
    click(*view, find(*view, u"geoUrlReset"_s));
    EXPECT_TRUE(spinUntil([&] { return r.patch.value().geoXUrl.geosite == GeoXUrl{}.geosite; }));
    // Still just the download's message: neither the unchanged submit nor the reset reports
    // anything.
    EXPECT_EQ(r.engine.messages.size(), 1);
}

// Pictures the page with a download held and with the address dialog over it, once in each theme,
// then the Persian page. Each round has a new rig and view, so no dialog or busy row carries over.
TEST(ResourcesView, Pictures) {
    PELKO_PICTURES_ONLY();
    const pelko::testing::FakeClock clock;
    // The address field's cursor stays on: its blinking runs on real time.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance().setDark(dark);
        ViewRig r;
        auto view = r.show();
        ASSERT_TRUE(spinUntil([&] { return find(*view, u"geoRow_ASN"_s) != nullptr; }));
        // Left unanswered through both pictures, so the busy indicator is in place of the chip.
        click(*view, chip(*view, u"geoSync_MMDB"_s));
        ASSERT_TRUE(spinUntil([&] { return find(*view, u"geoBusy_MMDB"_s) != nullptr; }));
        dashboard_pictures::check(*view, u"resources"_s);
        click(*view, chip(*view, u"geoEdit_GEOSITE"_s));
        ASSERT_TRUE(spinUntil([&] { return find(*view, u"geoUrlReset"_s) != nullptr; }));
        dashboard_pictures::check(*view, u"resources_dialog"_s);
        // Ends the held download while the rig it belongs to still exists.
        r.engine.answer(QString());
    }
    // The theme is shared by the whole process: the Persian picture and later tests expect the
    // light one.
    Theme::instance().setDark(false);
    {
        // Declared before the rig and the view, so the scene is built in this language and is gone
        // before the language object is.
        dashboard_pictures::Language persian(u"fa"_s);
        ViewRig r;
        auto view = r.show();
        ASSERT_TRUE(spinUntil([&] { return find(*view, u"geoRow_ASN"_s) != nullptr; }));
        dashboard_pictures::check(*view, u"resources_rtl"_s);
    }
    QGuiApplication::styleHints()->setCursorFlashTime(flash);
}
