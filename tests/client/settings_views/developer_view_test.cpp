// The developer page opened from the settings list: switching developer mode
// off keeps the page open and drops the list's row, the logs test appends
// its numbered lines in order, and a cancelled confirmation leaves the engine
// and the data alone.

#include "settings_rig.h"

#include "common/app_path.h"
#include "dashboard/pictures.h"
#include "views/developer/developer_model.h"
#include "views/settings/settings_list_model.h"
#include "views/settings/settings_services.h"

#include <QFile>
#include <QQmlProperty>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QQuickItem *openDeveloper(SettingsRig &s) {
    s.f.c().config.appSettingProvider.update([](AppSettingProps p) {
        p.developerMode = true;
        return p;
    });
    QQuickItem *row = nullptr;
    EXPECT_TRUE(s.wait([&] { return (row = s.anywhere(u"settingsRow_developer"_s)) != nullptr; }));
    // The row sits near the list's end: scrolled to it, the list shows it.
    for (QQuickItem *p = row ? row->parentItem() : nullptr; p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable")) continue;
        const qreal end = QQmlProperty::read(p, u"contentHeight"_s).toReal() - p->height();
        QQmlProperty::write(p, u"contentY"_s, std::max<qreal>(0, end));
        break;
    }
    s.arrive();
    return s.openRow(u"developer"_s, u"developerView"_s);
}

}  // namespace

TEST(DeveloperView, TheLogsTestAppendsNumberedLinesAndSwitchingOffKeepsThePage) {
    SettingsRig s;
    ASSERT_NE(openDeveloper(s), nullptr);
    const qsizetype capacity = s.f.c().app.logsProvider.value()->maxLength();

    s.click(s.anywhere(u"developerLogsTest"_s));
    ASSERT_TRUE(s.wait([&] {
        const QList<Log> lines = s.f.c().app.logsProvider.value()->list();
        return !lines.isEmpty() && lines.last().payload.startsWith(u"[999]"_s);
    }));
    // The newest test lines, in order; a ring smaller than the burst keeps
    // only the highest numbers.
    const QList<Log> lines = s.f.c().app.logsProvider.value()->list();
    const qsizetype kept = std::min<qsizetype>(1000, capacity == 0 ? 1000 : capacity);
    ASSERT_GE(lines.size(), kept);
    static const QRegularExpression line(u"^\\[(\\d+)\\](.{20,200})$"_s);
    for (qsizetype i = 0; i < kept; ++i) {
        const Log &log = lines.at(lines.size() - kept + i);
        const auto match = line.match(log.payload);
        ASSERT_TRUE(match.hasMatch()) << log.payload.toStdString();
        EXPECT_EQ(match.captured(1).toInt(), 1000 - kept + i);
        EXPECT_EQ(log.logLevel, LogLevel::info);
    }

    s.click(s.anywhere(u"developerModeSwitch"_s));
    ASSERT_TRUE(s.wait([&] { return !s.f.c().config.appSettingProvider.value().developerMode; }));
    // The list drops the row; a page leaving would keep the stack busy.
    EXPECT_TRUE(s.wait([&] { return !s.screens->settings().list()->otherRows().contains(u"developer"_s); }));
    s.arrive();
    EXPECT_NE(s.anywhere(u"developerView"_s), nullptr);
}

TEST(DeveloperView, ACancelledConfirmationChangesNothing) {
    SettingsRig s;
    ASSERT_NE(openDeveloper(s), nullptr);
    for (const QString &row : {u"developerCrashTest"_s, u"developerClearData"_s}) {
        s.click(s.anywhere(row));
        QQuickItem *cancel = nullptr;
        ASSERT_TRUE(s.wait([&] { return (cancel = s.anywhere(u"cancelButton"_s)) != nullptr; })) << row.toStdString();
        s.arrive();
        s.click(cancel);
        ASSERT_TRUE(s.wait([&] { return s.anywhere(u"cancelButton"_s) == nullptr; }));
        // Past the dialog's exit: its answer has been given.
        s.arrive();
    }
    EXPECT_TRUE(s.f.traced(u"crash"_s).isEmpty());
    EXPECT_TRUE(QFile::exists(AppPath::instance().databasePath()));
    EXPECT_TRUE(s.f.c().config.appSettingProvider.value().developerMode);
    EXPECT_NE(s.anywhere(u"developerView"_s), nullptr);
}

TEST(DeveloperView, Pictures) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        SettingsRig s;
        s.useBrightness(dark);
        ASSERT_NE(openDeveloper(s), nullptr);
        dashboard_pictures::check(s.view, u"developer"_s);
    }
    {
        dashboard_pictures::Language persian(u"fa"_s);
        SettingsRig s;
        s.useBrightness(false);
        ASSERT_NE(openDeveloper(s), nullptr);
        dashboard_pictures::check(s.view, u"developer_fa"_s);
    }
    SettingsRig s;
    s.useBrightness(false);
    s.useTextScale(1.4);
    ASSERT_NE(openDeveloper(s), nullptr);
    dashboard_pictures::check(s.view, u"developer_scale140"_s);
}
