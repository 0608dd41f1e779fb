// The dashboard title bar's choices: which language row is marked for a
// stored locale and what choosing a row stores, which links may be opened,
// and that the QR code, in each of its looks, reads back as the link.

#include "common/desktop_hooks/qr_reader.h"
#include "views/dashboard/frame/dashboard_frame_model.h"
#include "views/shared/qr_code.h"
#include "app/container_fixture.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(LanguageRows, TheStoredLocaleMarksItsRowAndOthersMarkNone) {
    const struct {
        std::optional<QString> stored;
        int row;
    } cases[] = {{std::nullopt, 0}, {u"en"_s, 1},          {u"fa"_s, 2},  {u"zh_CN"_s, 5},
                 {u"zh_TW"_s, 6},   {u"zh_Hans_CN"_s, -1}, {u"de"_s, -1}, {u""_s, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(languageRowOf(c.stored), c.row) << c.stored.value_or(u"<none>"_s).toStdString();
}

TEST(LanguageRows, ChoosingARowStoresItsLocaleAndFollowSystemStoresNone) {
    ContainerFixture f;
    DashboardFrameModel model(f.c(), {});
    f.c().config.appSettingProvider.update([](AppSettingProps p) {
        p.locale = u"ru"_s;
        p.autoRun = true;
        return p;
    });
    EXPECT_EQ(model.selectedLanguageRow(), 4);
    model.chooseLanguage(6);
    EXPECT_EQ(f.c().config.appSettingProvider.value().locale, u"zh_TW"_s);
    model.chooseLanguage(0);
    EXPECT_EQ(f.c().config.appSettingProvider.value().locale, std::nullopt);
    EXPECT_TRUE(f.c().config.appSettingProvider.value().autoRun);  // nothing else changes
    model.chooseLanguage(7);                                       // no such row
    EXPECT_EQ(f.c().config.appSettingProvider.value().locale, std::nullopt);
    EXPECT_EQ(model.languageNames().size(), 7);
}

TEST(Links, OnlyWebAddressesWithAHostOpen) {
    const struct {
        QString link;
        bool opens;
    } cases[] = {{u"https://t.me/pelkovpn"_s, true},
                 {u"http://pelkovpn.com/a?b=c"_s, true},
                 {u"file:///etc/passwd"_s, false},
                 {u"javascript:alert(1)"_s, false},
                 {u"https://"_s, false},
                 {u"tg://join?invite=x"_s, false},
                 {u""_s, false}};
    for (const auto &c : cases) EXPECT_EQ(isOpenableLink(c.link), c.opens) << c.link.toStdString();
}

TEST(QrCode, EachLooksModulesReadBackAsTheLink) {
    const QString link = u"https://t.me/+AbCdEf0123456789"_s;
    for (const qr_code::Look look : {qr_code::Look::plain, qr_code::Look::panel}) {
        SCOPED_TRACE(int(look));
        const QImage modules = qr_code::modules(link, look);
        ASSERT_FALSE(modules.isNull());
        // A reader wants a few pixels per module and a white border.
        QImage scaled(modules.width() * 6 + 48, modules.height() * 6 + 48, QImage::Format_Grayscale8);
        scaled.fill(Qt::white);
        QPainter painter(&scaled);
        painter.drawImage(QRect(24, 24, modules.width() * 6, modules.height() * 6), modules);
        painter.end();
        const QList<QByteArray> read = QrReader::decode(scaled);
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(QString::fromUtf8(read.front()), link);
        EXPECT_TRUE(qr_code::modules(QString(), look).isNull());
    }
}
