/*
 * Holds the device page's wording as one table per language and builds the two sentences that have
 * a value in the middle. The tables are function statics, made on the first call and kept until
 * the program ends, so the references handed out stay valid. deviceTexts() picks the table by the
 * current locale name, and the sentence builders go through it.
 */
#include "views/account/device_texts.h"

#include "l10n/intl/inline_texts.h"
#include "l10n/intl/intl_lookup.h"

using namespace Qt::StringLiterals;

const DeviceTexts &deviceTextsFor(const QString &localeName) {
    // The values are matched to the fields of DeviceTexts by position, and all of them are
    // QString: a swapped or misplaced entry still compiles and shows up only as a wrong text. A
    // new field needs its value at the same place in all four tables.
    static const DeviceTexts zh{u"设备管理"_s,
                                u"已授权 "_s,
                                u" 台设备"_s,
                                u"暂无设备"_s,
                                u"加载失败"_s,
                                u"重试"_s,
                                u"设备"_s,
                                u"未知"_s,
                                u"IP"_s,
                                u"位置"_s,
                                u"本机"_s,
                                u"退出"_s,
                                u"该设备"_s,
                                u"退出此设备?"_s,
                                u"这是当前设备，退出后本机需要重新登录。"_s,
                                u" 将被登出，需要重新登录才能再次使用。"_s,
                                u"取消"_s,
                                u"已退出"_s,
                                u"操作失败"_s};
    // The second entry, countBefore, is empty because the number opens the phrase here: 3 gives "3
    // 台を認可". The space belongs to the piece after the number.
    static const DeviceTexts ja{u"デバイス管理"_s,
                                QString(),
                                u" 台を認可"_s,
                                u"端末なし"_s,
                                u"読み込み失敗"_s,
                                u"再試行"_s,
                                u"端末"_s,
                                u"不明"_s,
                                u"IP"_s,
                                u"場所"_s,
                                u"本機"_s,
                                u"ログアウト"_s,
                                u"この端末"_s,
                                u"ログアウトしますか?"_s,
                                u"現在の端末です。再ログインが必要になります。"_s,
                                u" はログアウトされます。"_s,
                                u"キャンセル"_s,
                                u"ログアウトしました"_s,
                                u"失敗"_s};
    static const DeviceTexts ru{u"Устройства"_s,
                                QString(),
                                u" устр."_s,
                                u"Нет устройств"_s,
                                u"Ошибка загрузки"_s,
                                u"Повтор"_s,
                                u"Устройство"_s,
                                u"Неизвестно"_s,
                                u"IP"_s,
                                u"Местоположение"_s,
                                u"Текущее"_s,
                                u"Выйти"_s,
                                u"устройство"_s,
                                u"Выйти на этом устройстве?"_s,
                                u"Это текущее устройство; потребуется повторный вход."_s,
                                u" будет отключено."_s,
                                u"Отмена"_s,
                                u"Готово"_s,
                                u"Ошибка"_s};
    // "Device" is the row title of a nameless device, while the lower-case "this device" takes the
    // name's place inside the sign-out sentence; the two fallbacks are not interchangeable.
    static const DeviceTexts en{u"Devices"_s,
                                QString(),
                                u" authorized device(s)"_s,
                                u"No devices"_s,
                                u"Failed to load"_s,
                                u"Retry"_s,
                                u"Device"_s,
                                u"Unknown"_s,
                                u"IP"_s,
                                u"Location"_s,
                                u"This device"_s,
                                u"Sign out"_s,
                                u"this device"_s,
                                u"Sign out this device?"_s,
                                u"This is the current device; you will need to log in again here."_s,
                                u" will be signed out and must log in again to use."_s,
                                u"Cancel"_s,
                                u"Signed out"_s,
                                u"Failed"_s};
    // The tables are passed as English, Japanese, Russian, Chinese, which is not the order they
    // are defined in above; since they share one type, a mix-up would compile.
    return inlineText(localeName, en, ja, ru, zh);
}

// The locale name is read at each call, so a caller that keeps the reference across a language
// change goes on showing the old language.
const DeviceTexts &deviceTexts() { return deviceTextsFor(l10n::currentLocaleName()); }

QString deviceCountText(qint64 count) {
    const DeviceTexts &t = deviceTexts();
    // In Chinese both pieces are filled, so 3 gives "已授权 3 台设备". The number has no group
    // separators: 1234 stays "1234".
    return t.countBefore + QString::number(count) + t.countAfter;
}

QString deviceSignOutOtherText(const QString &name) {
    // The table's piece starts with its own space, so the English text for Laptop reads "Laptop"
    // will be signed out and must log in again to use, with the name in quotes.
    return u"\""_s + name + u"\""_s + deviceTexts().dialogOtherAfter;
}
