// The client's fixed texts, per language, read where the program reads them:
// the message catalogues through the lookup, and the texts the devices page,
// the sign-in screen, the check-in card, the region page, the connection
// repair and the diagnostics page keep in their own tables (Chinese, English,
// Japanese and Russian; English under Persian, except the region page, which
// speaks Persian too), and texts joined from catalogue words or written to
// the log. A text moved between the two, or rewritten on the way, fails here.
#include "common/common_print.h"
#include "common/desktop_hooks/link.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/intl_lookup.h"
#include "views/account/device_texts.h"
#include "views/boot/region_texts.h"
#include "views/checkin/checkin_texts.h"
#include "views/dashboard/selector/connection_trouble_model.h"
#include "views/dashboard/selector/node_selection.h"
#include "views/diagnostics/diagnostics_checks.h"
#include "views/diagnostics/diagnostics_texts.h"
#include "views/hotkey/hotkey_bindings.h"
#include "views/login/login_texts.h"
#include "views/support_chat/chat_cache_warm_up.h"
#include "views/support_chat/support_chat_services.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Quoted {
    const char *where;   // a catalogue key or a view's text
    const char *locale;  // the language the client speaks
    QString text;        // as the client must show it
    std::function<QString()> read;
};

std::function<QString()> key(const char *name) {
    return [name] { return l10n::messageForKey(u"?"_s, QString::fromLatin1(name)); };
}

// The lines `act` writes to the application log, one after another, each
// as it was handed to the log (which puts "[APP] " before every line).
QString logged(const std::function<void()> &act) {
    auto lines = std::make_shared<QStringList>();
    // Lines logged before are handed over first, through the other function.
    CommonPrint::instance().attach(LogListTarget{
        [](const Log &) {}, [lines](const Log &l) { lines->append(l.payload.mid(l.payload.indexOf(u' ') + 1)); }});
    act();
    CommonPrint::instance().detach();
    return lines->join(u'\n');
}

const QList<Quoted> &quotedTexts() {
    static const QList<Quoted> rows{
        // Catalogue entries.
        {"themeDesc", "en", u"Set dark mode,adjust the color"_s, key("themeDesc")},
        {"appBrand", "fa", u"Pelko VPN"_s, key("appBrand")},
        {"regionUS", "en", u"USA"_s, key("regionUS")},
        {"diagIpsCount", "en", u" IPs"_s, key("diagIpsCount")},
        {"diagIpsCount", "fa", u" IP"_s, key("diagIpsCount")},
        {"ipcidr", "fa", u"IP-CIDR"_s, key("ipcidr")},
        {"pasteFromClipboard", "ja", u"クリップボードから貼り付け"_s, key("pasteFromClipboard")},
        {"pasteFromClipboard", "fa", u"جایگذاری از کلیپبورد"_s, key("pasteFromClipboard")},
        {"refreshingUserInfo", "ja", u"更新中..."_s, key("refreshingUserInfo")},
        {"diagRefreshing", "ja", u"更新中…"_s, key("diagRefreshing")},
        // The About page's brand line: the two texts with nothing between them.
        {"about brand line", "en", u"Pelko VPNOfficial client"_s,
         []() -> QString { return AppLocalizations().appBrand() + AppLocalizations().officialClient(); }},
        // Whole numbers put into messages: ASCII digits in every script.
        {"daysAgo(30)", "fa", u"30 روز پیش"_s, [] { return AppLocalizations().daysAgo(30); }},
        {"yearsAgo(1)", "ja", u"1年前"_s, [] { return AppLocalizations().yearsAgo(1); }},

        // The devices page.
        {"devices title", "zh_CN", u"设备管理"_s, [] { return deviceTexts().title; }},
        {"devices title", "en", u"Devices"_s, [] { return deviceTexts().title; }},
        {"devices title", "ja", u"デバイス管理"_s, [] { return deviceTexts().title; }},
        {"devices title", "ru", u"Устройства"_s, [] { return deviceTexts().title; }},
        {"devices title", "fa", u"Devices"_s, [] { return deviceTexts().title; }},
        {"devices count", "zh_TW", u"已授权 3 台设备"_s, [] { return deviceCountText(3); }},
        {"devices count", "en", u"1 authorized device(s)"_s, [] { return deviceCountText(1); }},
        {"devices count", "ja", u"3 台を認可"_s, [] { return deviceCountText(3); }},
        {"devices count", "ru", u"3 устр."_s, [] { return deviceCountText(3); }},
        {"devices count", "fa", u"3 authorized device(s)"_s, [] { return deviceCountText(3); }},
        {"sign-out question", "ja", u"ログアウトしますか?"_s, [] { return deviceTexts().dialogTitle; }},
        {"sign-out of another", "en", u"\"Desk\" will be signed out and must log in again to use."_s,
         [] { return deviceSignOutOtherText(u"Desk"_s); }},

        // The sign-in screen.
        {"guest button", "zh_CN", u"免费试用（访客模式）"_s, [] { return loginTexts().guestButton; }},
        {"guest button", "en", u"Free trial (Guest)"_s, [] { return loginTexts().guestButton; }},
        {"guest button", "ja", u"無料体験（ゲスト）"_s, [] { return loginTexts().guestButton; }},
        {"guest button", "ru", u"Бесплатно (Гость)"_s, [] { return loginTexts().guestButton; }},
        {"guest button", "fa", u"Free trial (Guest)"_s, [] { return loginTexts().guestButton; }},
        {"code -1001", "zh_CN", u"本机存储不可用: 请重启应用后重试"_s, [] { return loginTexts().localStorage; }},
        {"code -1001", "ja", u"ローカル保存に失敗しました: アプリを再起動してください"_s,
         [] { return loginTexts().localStorage; }},
        {"code 4006", "zh_CN", u"设备时间不正确: 请打开系统的自动设置日期和时间后重试"_s,
         [] { return loginTexts().clockWrong; }},
        {"code 4006", "ja", u"端末の時刻がずれています: 日付と時刻の自動設定をオンにしてください"_s,
         [] { return loginTexts().clockWrong; }},
        {"guest unavailable", "ru", u"Гостевой режим недоступен"_s, [] { return loginTexts().guestUnavailable; }},
        {"device limit", "en", u"This account uses 3 devices. Pick one to sign out so you can log in here:"_s,
         [] { return deviceLimitBodyText(3); }},
        {"device limit", "zh_CN", u"此账号已授权 3 台设备。选择一台退出，即可在本机登录："_s,
         [] { return deviceLimitBodyText(3); }},
        {"password too short", "ja", u"パスワードは8文字以上必要です"_s, [] { return loginTexts().passwordTooShort; }},

        // The daily check-in card.
        {"servers not ready", "zh_CN", u"线路仍在准备中，请稍后再连接"_s,
         [] { return checkinTexts().serversNotReady; }},
        {"daily reward", "ru", u"Ежедневная награда · 1 GB"_s, [] { return checkinDailyRewardText(u"1 GB"_s); }},
        {"claimed today", "en", u"Claimed today 1 GB · 3-day streak"_s,
         [] { return checkinClaimedTodayText(u" 1 GB"_s, 3); }},
        {"claimed today", "ja", u"本日受取済み · 3 日連続"_s, [] { return checkinClaimedTodayText(QString(), 3); }},
        {"claimed today", "fa", u"Claimed today · 3-day streak"_s,
         [] { return checkinClaimedTodayText(QString(), 3); }},

        // The region-unavailable page, Persian included.
        {"region title", "fa", u"این سرویس در این منطقه در دسترس نیست"_s,
         [] { return regionUnavailableTexts(u"fa"_s, QString()).title; }},
        {"region button", "zh_TW", u"重新檢查"_s, [] { return regionUnavailableTexts(u"zh_TW"_s, QString()).button; }},
        {"region title", "en", u"Service unavailable in this region (IR)"_s,
         [] { return regionUnavailableTexts(u"en"_s, u"IR"_s).title; }},

        // The connection repair.
        {"still failing", "ja", u"まだ接続できません。後でもう一度、または「システム診断」をご確認ください。"_s,
         [] { return repairStr().stillFailing; }},
        {"server title", "fa", u"Cannot reach server"_s, [] { return repairStr().serverTitle; }},
        {"reconnecting", "zh_CN", u"正在重新连接…"_s, [] { return repairStr().reconnecting; }},

        // The diagnostics page, with its clock units.
        {"core connecting", "fa", u"Connecting…"_s, [] { return diagTr(diag_text::coreConnecting); }},
        {"core connecting", "ja", u"接続中…"_s, [] { return diagTr(diag_text::coreConnecting); }},
        {"clock ok", "ru", u"OK (-3.2s)"_s, [] { return diag_check::clock(-3200).detail; }},
        {"clock skew", "zh_CN", u"本机时钟偏差过大，请开启自动校时 (1.5 min)"_s,
         [] { return diag_check::clock(90'000).detail; }},

        // Texts the screens join from parts.
        {"hotkey", "en", u"ALT CTRL+K"_s,
         [] {
             constexpr qint64 kK = 0x00070000 | 0x0E;  // the K key's usage code
             const HotKeyAction binding{HotAction::start, kK, {KeyboardModifier::control, KeyboardModifier::alt}};
             return hotkey_bindings::bindingText(binding, u"No HotKey"_s);
         }},
        {"region tab 9", "zh_CN", u"United States"_s, [] { return regionLabels().value(8); }},

        // An install link's question: the catalogue's words joined as they
        // stand, the address a space off on each side.
        {"install link title", "en", u"AddProfile"_s, [] { return LinkManager::confirmationTitle(); }},
        {"install link title", "zh_CN", u"添加配置"_s, [] { return LinkManager::confirmationTitle(); }},
        {"install link question", "en", u"Do you want to pass https://sub.example/a CreateProfile"_s,
         [] { return LinkManager::spokenConfirmation(u"https://sub.example/a"_s); }},
        {"install link question", "ru", u"Разрешить прохождение? https://sub.example/a СоздатьПрофиль"_s,
         [] { return LinkManager::spokenConfirmation(u"https://sub.example/a"_s); }},

        // Log lines of the support chat, in every language the same.
        {"chat warm-up done", "ja", u"[Crisp] cache warmup done"_s,
         [] { return logged([] {
                  logChatWarmUp({ChatWarmUpOutcome::Kind::done, {}});
              }); }},
        {"chat warm-up failed", "en", u"[Crisp] cache warmup failed (harmless): no page"_s,
         [] { return logged([] {
                  logChatWarmUp({ChatWarmUpOutcome::Kind::failed, u"no page"_s});
              }); }},
        {"chat hand-over refused", "en", u"[Crisp] open external browser failed: not a safe https address"_s,
         [] { return logged([] { SupportChatServices(QUrl(u"http://chat.example/"_s), nullptr).openExternally(); }); }},
    };
    return rows;
}

TEST(QuotedTexts, EachLanguageShowsTheTextAsWritten) {
    for (const Quoted &q : quotedTexts()) {
        SCOPED_TRACE(std::string(q.where) + " / " + q.locale);
        AppLocalizations::load(*Locale::fromSettingText(QString::fromLatin1(q.locale)));
        EXPECT_EQ(q.read(), q.text);
    }
    AppLocalizations::load(*Locale::fromSettingText(u"en"_s));
}

// The node page's tabs: the fifteen labels as they stand, in every language.
TEST(QuotedTexts, TheRegionTabsAreTheFifteenLabels) {
    EXPECT_EQ(regionLabels(), (QStringList{u"All"_s, u"Germany"_s, u"Netherlands"_s, u"UK"_s, u"Spain"_s, u"France"_s,
                                           u"Sweden"_s, u"Smart"_s, u"United States"_s, u"Taiwan"_s, u"Hong Kong"_s,
                                           u"Japan"_s, u"Singapore"_s, u"Korea"_s, u"Other"_s}));
}

}  // namespace
