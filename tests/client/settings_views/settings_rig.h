#pragma once

// The home page over a real controller, as the root view holds it (in its
// direction scope, with the dialog host), opened on the settings or tools
// list; what the settings screens' tests share.

#include "home_rig.h"
#include "dashboard/pictures.h"
#include "widgets/theme.h"

#include "support/quick_motion.h"
#include "support/quick_view.h"
#include "support/qt_tree_path.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

struct SettingsRig : HomeRig {
    explicit SettingsRig(PageLabel page = PageLabel::settings, QSize size = {760, 760},
                         ControllerFixtureOptions options = {})
        : HomeRig(size, std::move(options)) {
        f.c().app.currentPageLabelProvider.set(page);
        showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_SCOPED_HOME)));
        const QString view = page == PageLabel::tools ? QStringLiteral("toolsView") : QStringLiteral("settingsView");
        wait([&] { return anywhere(view) != nullptr; });
        settle(400);
    }
    // Until nothing in the window is on its way (a page stack entering, a
    // layout pending, a list flicking), at most `ms`: a stack takes no input
    // while a page enters. In the pictures run the stepped clock holds every
    // animation until the picture, so no wait moves them: only a turn of the
    // loop for what the rig's objects answer at once.
    void settle(int ms) {
        if (dashboard_pictures::enabled()) {
            wait([] { return false; }, 100);
            return;
        }
        wait([&] { return !pelko::testing::quick::inMotion(view, {.animations = false}); }, ms);
    }
    // Anywhere in the window, dialogs included; only what is shown.
    QQuickItem *anywhere(const QString &name) const {
        return pelko::testing::quick::findItem(view.contentItem(), name, /*visibleOnly=*/true);
    }
    void click(QQuickItem *item) {
        const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }
    std::optional<QString> locale() { return f.c().config.appSettingProvider.value().locale; }
    void setLocale(std::optional<QString> locale) {
        f.c().config.appSettingProvider.update([locale](AppSettingProps p) {
            p.locale = locale;
            return p;
        });
    }
    // Opens a row's page from the list; its view once it shows.
    QQuickItem *openRow(const QString &row, const QString &pageName) {
        QQuickItem *item = anywhere(QStringLiteral("settingsRow_") + row);
        if (!item) return nullptr;
        click(item);
        // The pointer leaves the rows: no hover on the page that opens.
        QTest::mouseMove(&this->view, QPoint(this->view.width() / 2, 20));
        QQuickItem *page = nullptr;
        wait([&] { return (page = find(pageName)) != nullptr; });
        settle(1000);
        return page;
    }
    // Opens a page of the module over the list, as a row of it would: for
    // pages the list at this size has no row for.
    QQuickItem *openView(const QString &file, const QString &page, const QString &pageName) {
        QQuickItem *list = anywhere(QStringLiteral("settingsView"));
        if (!list) list = anywhere(QStringLiteral("toolsView"));
        if (!list) return nullptr;
        QQmlExpression open(
            qmlContext(list), list,
            QStringLiteral(
                "ViewContext.navigatorFor(view).open('qrc:/qt/qml/Pelko/App/%1', "
                "{ appState: view.appState, services: view.services.pageServices('%2'), page: '%2', label: '' }, null)")
                .arg(file, page));
        open.evaluate();
        if (open.hasError()) ADD_FAILURE() << open.error().toString().toStdString();
        QQuickItem *opened = nullptr;
        wait([&] { return (opened = find(pageName)) != nullptr; });
        settle(1000);
        return opened;
    }
    void useBrightness(bool dark) {
        f.c().config.themeSettingProvider.update([dark](ThemeProps p) {
            p.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
            return p;
        });
        EXPECT_TRUE(wait([dark] { return Theme::instance().isDark() == dark; }));
    }
    // The user's text scale, once the theme has taken it.
    void useTextScale(double scale) {
        f.c().config.themeSettingProvider.update([scale](ThemeProps p) {
            p.textScale.enable = true;
            p.textScale.scale = scale;
            return p;
        });
        EXPECT_TRUE(wait([scale] { return Theme::instance().textScaleFactor() > scale - 0.01; }));
    }
};
