// The share page: every part carries the one invitation link, the Telegram
// address escapes the link and the text, the saved QR image is the white
// panel at three times its size, and copies confirm with "Copied" for about
// a second.

#include "settings_rig.h"

#include "dashboard/pictures.h"
#include "views/settings/settings_services.h"
#include "views/share/share_links.h"
#include "views/share/share_model.h"
#include "views/shared/qr_code.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QQmlProperty>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Switches the app to the share page through its page label and returns the page's root item. It
// returns null if the page never appears, so each caller asserts on the result before using it.
QQuickItem *openShare(SettingsRig &s) {
    s.f.c().app.currentPageLabelProvider.set(PageLabel::share);
    QQuickItem *page = nullptr;
    // The predicate stores the item as it looks for it, so the pointer comes from the same look
    // that ended the wait.
    s.wait([&] { return (page = s.anywhere(u"shareView"_s)) != nullptr; });
    s.arrive();
    return page;
}

}  // namespace

TEST(ShareLinks, TheLinkIsTheSitesRootFromTheAppAndTelegramGetsItEscaped) {
    struct Case {
        QString site;
        QString link;
    };
    // With or without a closing slash the site gives the same link, and a path and query are
    // dropped: "/some/page?x=1" becomes "/?ref=app".
    for (const Case &c : {Case{u"https://pelkovpn.com"_s, u"https://pelkovpn.com/?ref=app"_s},
                          Case{u"https://pelkovpn.com/"_s, u"https://pelkovpn.com/?ref=app"_s},
                          Case{u"https://example.org/some/page?x=1"_s, u"https://example.org/?ref=app"_s}})
        EXPECT_EQ(share_links::invitationLink(c.site), c.link) << c.site.toStdString();

    // The link's own "?", "=" and "/" must be escaped, or they would mix with the query of the
    // outer address. A space has to become %20, not "+".
    EXPECT_EQ(share_links::telegramShareUrl(u"https://t.me/"_s, u"https://pelkovpn.com/?ref=app"_s, u"Fast, stable"_s),
              u"https://t.me/share/url?url=https%3A%2F%2Fpelkovpn.com%2F%3Fref%3Dapp&text=Fast%2C%20stable"_s);
}

TEST(ShareLinks, TheSavedPanelIsWhiteAroundTheCodeAtThreeTimesItsSize) {
    const QImage panel = qr_code::panelImage(u"https://pelkovpn.com/?ref=app"_s, 3);
    // 654 is 3 times 218, the panel's side at scale 1.
    ASSERT_EQ(panel.size(), QSize(654, 654));
    // Rounded: the very corner is clear; the margin is white on every side.
    EXPECT_EQ(qAlpha(panel.pixel(0, 0)), 0);
    // 327 is the middle of a side, and 20 and 633 both lie 20 pixels in from an edge, since the
    // last pixel is 653.
    for (const QPoint p : {QPoint(327, 20), QPoint(20, 327), QPoint(327, 633), QPoint(633, 327)})
        EXPECT_EQ(panel.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
    // The finder pattern's corner module starts right at the margin.
    EXPECT_EQ(panel.pixel(43, 43), qRgb(0, 0, 0));
    // White at 41 and black at 43 put the code's edge at about 42, which is 14 units of margin at
    // scale 3.
    EXPECT_EQ(panel.pixel(41, 41), qRgb(255, 255, 255));
}

TEST(ShareView, EveryPartCarriesTheLinkAndCopiesConfirmBriefly) {
    SettingsRig s;
    ASSERT_NE(openShare(s), nullptr);
    ShareModel &model = *s.screens->settings().share();
    const QString link = model.link();
    // Only the ending is fixed here, so the test does not depend on which site the app is set up
    // with.
    EXPECT_TRUE(link.endsWith(u"/?ref=app"_s));
    EXPECT_EQ(QQmlProperty::read(s.anywhere(u"shareLink"_s), u"text"_s).toString(), link);
    EXPECT_EQ(QQmlProperty::read(s.anywhere(u"shareQr"_s), u"text"_s).toString(), link);
    EXPECT_TRUE(QQmlProperty::read(s.anywhere(u"shareMessage"_s), u"text"_s).toString().endsWith(link));
    // toPercentEncoding also escapes ":" and "/", so a link put into the address unescaped would
    // not match.
    EXPECT_TRUE(model.telegramUrl().contains(QString::fromLatin1(QUrl::toPercentEncoding(link))));

    struct Case {
        QString button;
        QString copied;
    };
    for (const Case &c : {Case{u"shareCopyLink"_s, link}, Case{u"shareCopyText"_s, model.message()}}) {
        s.click(s.anywhere(c.button));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied) << c.button.toStdString();
        EXPECT_NE(s.anywhere(u"shareCopied"_s), nullptr);
        // The confirmation has to go before the next round, or the second button's check could
        // pass on the first button's leftover.
        EXPECT_TRUE(s.wait([&] { return s.anywhere(u"shareCopied"_s) == nullptr; }, 2500));
    }
}

TEST(ShareView, SavingTheCodeWritesAPngAndOnlyAChosenPlaceIsAnnounced) {
    SettingsRig s;
    ASSERT_NE(openShare(s), nullptr);
    // An empty answer plays the user closing the file dialog without choosing a place.
    s.shell.fileDialogs->answer = std::nullopt;
    s.click(s.anywhere(u"shareSaveQr"_s));
    ASSERT_TRUE(s.wait([&] { return !s.shell.fileDialogs->asked.isEmpty(); }));
    // The save ends with the cancelled choice, in the same turn.
    EXPECT_TRUE(s.f.notices.isEmpty());

    const QString saved = QString::fromStdString((s.f.home.path() / "qr.png").string());
    s.shell.fileDialogs->answer = saved;
    s.click(s.anywhere(u"shareSaveQr"_s));
    ASSERT_TRUE(s.wait([&] { return !s.f.notices.isEmpty(); }));
    // The whole list is compared, so a late notice from the cancelled save would show up here as
    // well.
    EXPECT_EQ(s.f.notices, QStringList{u"QR code saved"_s});
    EXPECT_TRUE(s.shell.fileDialogs->asked.last().endsWith(u"PelkoVPN-QR.png"_s));
    const QImage image(saved, "PNG");
    // A file that is missing or can't be read loads as a null image of size 0 by 0, so this also
    // proves that the file was written.
    EXPECT_EQ(image.size(), QSize(654, 654));
}

TEST(ShareView, Pictures) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        SettingsRig s;
        s.useBrightness(dark);
        ASSERT_NE(openShare(s), nullptr);
        dashboard_pictures::check(s.view, u"share"_s);
    }
    {
        // Declared before the rig, so the language is set when the rig is built and outlives it.
        // The block ends both before the next picture.
        dashboard_pictures::Language persian(u"fa"_s);
        SettingsRig s;
        s.useBrightness(false);
        ASSERT_NE(openShare(s), nullptr);
        dashboard_pictures::check(s.view, u"share_fa"_s);
    }
    SettingsRig s;
    s.useBrightness(false);
    // Set before the page opens, so its first layout already uses the larger text.
    s.useTextScale(1.4);
    ASSERT_NE(openShare(s), nullptr);
    dashboard_pictures::check(s.view, u"share_scale140"_s);
}
