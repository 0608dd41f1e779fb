/*
 * Holds the sign-in and register screens' own words as one table per language and picks a table by
 * locale name. loginTexts() asks for the current locale at each call and keeps nothing, so a
 * caller that reads again after a language change gets the new words.
 */
#include "views/login/login_texts.h"

#include "l10n/intl/inline_texts.h"
#include "l10n/intl/intl_lookup.h"

using namespace Qt::StringLiterals;

// The result is a reference, so the tables are static and outlive the call; they are built once,
// on the first call.
const LoginTexts &loginTextsFor(const QString &localeName) {
    // The values fill LoginTexts by position. Since all its fields are QString, two swapped lines
    // would still compile and show the wrong text, so a new field needs its value at the same
    // place in all four tables.
    static const LoginTexts zh{u"本机存储不可用: 请重启应用后重试"_s,
                               u"设备时间不正确: 请打开系统的自动设置日期和时间后重试"_s,
                               u"访客模式暂不可用"_s,
                               u"免费试用（访客模式）"_s,
                               u"设备数已达上限"_s,
                               u"此账号已授权 "_s,
                               u" 台设备。选择一台退出，即可在本机登录："_s,
                               u"退出此设备"_s,
                               u"取消"_s,
                               u"密码至少需要 8 位"_s,
                               u"该邮箱已被注册。请直接用它登录, 或换一个邮箱。"_s};
    // The least password length, 8, is written out in the words of each table and does not follow
    // a change of the rule by itself.
    static const LoginTexts ja{u"ローカル保存に失敗しました: アプリを再起動してください"_s,
                               u"端末の時刻がずれています: 日付と時刻の自動設定をオンにしてください"_s,
                               u"ゲストモードは利用できません"_s,
                               u"無料体験（ゲスト）"_s,
                               u"デバイス数が上限"_s,
                               u"この account は "_s,
                               u" 台使用中。1台をログアウトして本機で利用："_s,
                               u"ログアウト"_s,
                               u"キャンセル"_s,
                               u"パスワードは8文字以上必要です"_s,
                               u"このメールは登録済みです。そのままログインするか、別のアドレスをご利用ください。"_s};
    // The shortened word after the number stays the same for any limit, so the Russian text needs
    // no plural forms.
    static const LoginTexts ru{u"Локальное хранилище недоступно: перезапустите приложение"_s,
                               u"Часы устройства неверны: включите автоматическую дату и время"_s,
                               u"Гостевой режим недоступен"_s,
                               u"Бесплатно (Гость)"_s,
                               u"Достигнут лимит устройств"_s,
                               u"Аккаунт использует "_s,
                               u" устр. Выберите одно для выхода:"_s,
                               u"Выйти"_s,
                               u"Отмена"_s,
                               u"Пароль должен содержать не менее 8 символов"_s,
                               u"Эта почта уже зарегистрирована. Войдите с ней или используйте другой адрес."_s};
    // With a limit of 3 the halves join to "This account uses 3 devices. Pick one to sign out so
    // you can log in here:". The blanks beside the number belong to the halves, as
    // deviceLimitBody() adds none.
    static const LoginTexts en{u"Local storage unavailable: restart the app and try again"_s,
                               u"Device clock is wrong: turn on automatic date & time, then try again"_s,
                               u"Guest mode unavailable"_s,
                               u"Free trial (Guest)"_s,
                               u"Device limit reached"_s,
                               u"This account uses "_s,
                               u" devices. Pick one to sign out so you can log in here:"_s,
                               u"Sign out"_s,
                               u"Cancel"_s,
                               u"Password must be at least 8 characters"_s,
                               u"This email is already registered. Sign in with it, or use another address."_s};
    // English comes first here and Chinese last, unlike the order of the tables above; the
    // arguments share one type, so a swap would compile and show another language.
    return inlineText(localeName, en, ja, ru, zh);
}

const LoginTexts &loginTexts() { return loginTextsFor(l10n::currentLocaleName()); }

QString deviceLimitBodyText(qint64 limit) { return loginTexts().deviceLimitBody(limit); }
