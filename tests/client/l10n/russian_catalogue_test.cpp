// The Russian catalogue as the screens see it: reached from any Russian
// locale, its counts in the four Russian forms, its templates in Russian word
// order, and the texts whose exact form matters.
#include "l10n/app_localizations.h"
#include "l10n/intl/intl_lookup.h"
#include "l10n/intl/messages_all.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Shared start for the tests that need Russian loaded. The loaded locale belongs to the whole
// program and outlasts a test, so it is set again before every test body here instead of being
// taken over from the test before. Bodies read texts in two ways: through `tr`, which follows the
// loaded locale, or straight from the catalogue that `findExact` returns, where the loaded locale
// plays no part.
class RussianCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests of this
        // fixture may use the pointer from `findExact` without checking it again.
        ASSERT_NE(findExact(S("ru")), nullptr);
        // A locale with a region, on purpose: the catalogue is registered as plain "ru", so each
        // text read through `tr` also passes through the step from the regional name to the
        // language.
        AppLocalizations::load(L("ru", "UA"));
    }

    // Built before SetUp runs, so before the Russian locale is loaded. The tests still expect
    // Russian from it, which holds only while its methods look up the current locale at each call
    // and keep nothing from construction.
    AppLocalizations tr;
};

// Uses no fixture because it loads each locale itself. The last round leaves plain "ru" loaded, so
// a test placed after it must load what it needs.
TEST(RussianLocaleTest, EveryRussianLocaleGetsTheCatalogue) {
    for (const Locale &locale : {L("ru", "UA"), L("ru", "RU"), L("ru", "KZ"), L("ru")}) {
        AppLocalizations::load(locale);
        // The current name stays that of the requested locale, even though the catalogue that
        // serves it calls itself "ru". Falling back is the work of the lookup and must not rewrite
        // the name.
        EXPECT_EQ(l10n::currentLocaleName(), locale.name());
        EXPECT_EQ(AppLocalizations().pasteFromClipboard(), S("Вставить из буфера обмена"))
            << locale.name().toStdString();
        // `messageForText` takes one string as both key and default: "zh_CN" is a key of this
        // catalogue and gives its Russian name, while a string without an entry would come back
        // unchanged.
        EXPECT_EQ(l10n::messageForText(S("zh_CN")), S("Упрощенный китайский"));
    }
    EXPECT_EQ(findExact(S("ru"))->localeName(), S("ru"));
    EXPECT_TRUE(registeredLocaleNames().contains(S("ru")));
}

// The catalogue answers only for its keys; the rest is the caller's English.
TEST_F(RussianCatalogueTest, MissingKeyGivesTheEnglishDefault) {
    EXPECT_EQ(l10n::messageForKey(S("English default"), S("noSuchKey")), S("English default"));
    // Keys formed at run time that no catalogue holds show their own name.
    EXPECT_EQ(l10n::messageForText(S("fa")), S("fa"));
    // "zh_CN" has an entry and "zh_TW" has none. The key must match as a whole, so a near relative
    // does not lend its text.
    EXPECT_EQ(l10n::messageForText(S("zh_TW")), S("zh_TW"));
    EXPECT_EQ(l10n::messageForText(S("restoreStrategy_compatible")), S("Совместимый"));
    EXPECT_EQ(l10n::messageForText(S("action_start")), S("Запуск/остановка"));
}

// Russian picks the form by the last digits: "one" when the count ends in 1 but not 11, "few" when
// it ends in 2 to 4 but not 12 to 14, "many" for the other whole numbers. So 21 gives "минута", 22
// "минуты", and 11 "минут", although 11 also ends in 1.
TEST_F(RussianCatalogueTest, CountsTakeTheRussianForm) {
    using Count = QString (AppLocalizations::*)(int) const;
    struct Case {
        // A pointer to member lets one table drive all five methods; they must keep the signature
        // `QString (int) const` to fit in it.
        Count message;
        int count;
        const char *expected;
    };
    // The rows sit at the edges of the rule: 11, 12 and 14 for the teens, 21 to 23 for the return
    // to the first forms, 100 and 101 for the hundreds. 101 leaves 1 after division by 100 and
    // takes "год"; 100 leaves 0 and takes "лет"; 1002 leaves 2 and takes "минуты".
    const Case cases[] = {
        {&AppLocalizations::minutesAgo, 1, "1 минута назад"},
        {&AppLocalizations::minutesAgo, 2, "2 минуты назад"},
        {&AppLocalizations::minutesAgo, 5, "5 минут назад"},
        {&AppLocalizations::minutesAgo, 11, "11 минут назад"},
        {&AppLocalizations::minutesAgo, 21, "21 минута назад"},
        {&AppLocalizations::minutesAgo, 22, "22 минуты назад"},
        {&AppLocalizations::minutesAgo, 59, "59 минут назад"},
        {&AppLocalizations::hoursAgo, 1, "1 час назад"},
        {&AppLocalizations::hoursAgo, 3, "3 часа назад"},
        {&AppLocalizations::hoursAgo, 12, "12 часов назад"},
        {&AppLocalizations::hoursAgo, 21, "21 час назад"},
        {&AppLocalizations::hoursAgo, 23, "23 часа назад"},
        {&AppLocalizations::daysAgo, 1, "1 день назад"},
        {&AppLocalizations::daysAgo, 4, "4 дня назад"},
        {&AppLocalizations::daysAgo, 14, "14 дней назад"},
        {&AppLocalizations::daysAgo, 21, "21 день назад"},
        {&AppLocalizations::daysAgo, 29, "29 дней назад"},
        {&AppLocalizations::monthsAgo, 1, "1 месяц назад"},
        {&AppLocalizations::monthsAgo, 2, "2 месяца назад"},
        {&AppLocalizations::monthsAgo, 12, "12 месяцев назад"},
        {&AppLocalizations::yearsAgo, 1, "1 год назад"},
        {&AppLocalizations::yearsAgo, 2, "2 года назад"},
        {&AppLocalizations::yearsAgo, 5, "5 лет назад"},
        {&AppLocalizations::yearsAgo, 11, "11 лет назад"},
        {&AppLocalizations::yearsAgo, 21, "21 год назад"},
        {&AppLocalizations::yearsAgo, 22, "22 года назад"},
        {&AppLocalizations::yearsAgo, 100, "100 лет назад"},
        {&AppLocalizations::yearsAgo, 101, "101 год назад"},
        // Plain ASCII digits, no grouping.
        {&AppLocalizations::yearsAgo, 1000, "1000 лет назад"},
        {&AppLocalizations::minutesAgo, 1002, "1002 минуты назад"},
    };
    // The parentheses around `tr.*c.message` are required, since a call binds tighter than `.*`.
    // The count is printed on failure, and the expected text tells which unit it belonged to.
    for (const Case &c : cases) EXPECT_EQ((tr.*c.message)(c.count), S(c.expected)) << c.count;
}

// Arguments go in exactly as given, with no change of case or gender: `rule()` stays "Правило"
// inside the question. An empty argument leaves the text around it whole, so "Ошибка сети: " keeps
// its last space and " должен быть URL" its first.
TEST_F(RussianCatalogueTest, TemplatesPlaceTheirArgumentsInRussianOrder) {
    using Call = std::function<QString()>;
    // Each call is stored and runs only in the loop below. `std::function` gives the lambdas one
    // common type, since those that capture the fixture and those that capture nothing could not
    // otherwise share an array.
    const std::pair<Call, const char *> cases[] = {
        {[&] { return tr.amountDue(S("990 ₽")); }, "К оплате: 990 ₽"},
        {[&] { return tr.autoVia(S("HK-1")); }, "через HK-1"},
        {[&] { return tr.cancelFailed(S("timeout")); }, "Отмена не удалась: timeout"},
        {[&] { return tr.deleteMultipTip(tr.rule()); }, "Вы уверены, что хотите удалить выбранные Правило?"},
        {[&] { return tr.deleteTip(tr.profile()); }, "Вы уверены, что хотите удалить текущий Профиль?"},
        {[&] { return tr.details(tr.connection()); }, "Детали Соединение"},
        {[&] { return tr.emptyTip(tr.password()); }, "Пароль не может быть пустым"},
        {[&] { return tr.existsTip(tr.value()); }, "Текущий Значение уже существует"},
        {[&] { return tr.fetchOrdersFailed(QString()); }, "Не удалось загрузить заказы: "},
        {[&] { return tr.fetchPlansFailed(S("e")); }, "Не удалось загрузить тарифы: e"},
        {[&] { return tr.networkErrorWith(QString()); }, "Ошибка сети: "},
        {[&] { return tr.nodeListUpdatedAt(S("12:30")); }, "Список узлов обновлён: 12:30"},
        {[&] { return tr.nullTip(tr.proxies()); }, "Прокси пока отсутствуют"},
        {[&] { return tr.orderNumber(S("2024")); }, "Заказ #2024"},
        {[&] { return tr.otherVpnDetected(S("wg0")); },
         "Запущен другой VPN (wg0), который может конфликтовать с усиленным режимом и лишить вас доступа к сети. "
         "Лучше сначала отключить его."},
        {[&] { return tr.paymentMethodN(2); }, "Способ 2"},
        {[&] { return tr.paymentMethodN(12345); }, "Способ 12345"},
        {[&] { return tr.planTraffic(S("100 ГБ")); }, "Трафик: 100 ГБ"},
        {[&] { return tr.shareMsgTemplate(S("https://x.example/i")); },
         "Я пользуюсь Pelko VPN — быстро и надёжно. Попробуй и ты: https://x.example/i"},
        {[&] { return tr.trafficUpdatedAt(S("01.02")); }, "По состоянию на 01.02"},
        {[&] { return tr.updateAvailableBody(S("2.1")); }, "Доступна версия 2.1."},
        {[&] { return tr.urlTip(QString()); }, " должен быть URL"},
        // Keys no screen asks for, reached by name.
        {[] { return l10n::messageForKey({}, S("buyNow"), {S("1")}); }, "Купить 1"},
        {[] { return l10n::messageForKey({}, S("numberTip"), {S("Порт")}); }, "Порт должно быть числом"},
        {[] { return l10n::messageForKey({}, S("portTip"), {S("Порт")}); }, "Порт должен быть числом от 1024 до 49151"},
        {[] { return l10n::messageForKey({}, S("selectedCountTitle"), {S("3")}); }, "Выбрано 3 элементов"},
        {[] {
             // Arguments are matched by position, the first being the node left and the second the
             // node reached. The default is empty, so a key missing from the catalogue would give
             // an empty string and fail the comparison.
             return l10n::messageForKey({}, S("smartSwitchNotify"), {S("A"), S("B")});
         },
         "Переключено с A на B"},
        {[] { return l10n::messageForKey({}, S("smartSwitchedTo"), {S("B")}); }, "Автоматически переключено на B"},
    };
    for (const auto &[call, expected] : cases) EXPECT_EQ(call(), S(expected));
}

// Texts with a role or form of their own, exactly, code point for code point.
TEST_F(RussianCatalogueTest, FixedTextsKeepTheirExactForm) {
    // Read from the catalogue itself, not through the lookup, so no default from a caller can
    // stand in for a text.
    const MessageLookup *ru = findExact(S("ru"));
    // The comparison is by code units without normalisation: "..." and "…" differ, as do ":" and
    // the full-width "：" of `connectivity`, and a "й" typed as a letter plus a combining mark
    // would not match the single letter.
    const std::pair<const char *, const char *> cases[] = {
        // Language names.
        {"en", "Английский"},
        {"ja", "Японский"},
        {"ru", "Русский"},
        {"zh_CN", "Упрощенный китайский"},
        // Latin letters whole, and the brand.
        {"appBrand", "Pelko VPN"},
        {"action_tun", "TUN"},
        {"tun", "TUN"},
        {"url", "URL"},
        {"logcat", "Logcat"},
        {"providerCloudflare", "Cloudflare"},
        {"ipcidr", "IPCIDR"},
        {"scanToDownload", "Сканируйте, чтобы скачать Pelko VPN"},
        {"shareSubtitle", "Поделитесь Pelko VPN с друзьями — быстрый и стабильный доступ для всех"},
        // Fragments after a number or a name: leading space, no agreement.
        {"ago", " назад"},
        {"daysN", " дн."},
        {"daysUnit", " дн."},
        {"entries", " записей"},
        {"diagIpsCount", " IP"},
        // Marks and short forms.
        {"connectivity", "Связь："},
        {"viewDetails", "Подробнее ›"},
        {"autoPausedPinned", "Приостановлено · узел закреплён"},
        {"connPhaseDegraded", "Подключено · проблема с данными"},
        {"pinnedReceipt", "Закреплён · без автопереключения"},
        {"blockedLegend", "Блокируется = данные не проходят (по замеру); автопереключение их избегает"},
        {"provisionSubtitle", "Обычно занимает 10–30 секунд — ничего делать не нужно"},
        {"externalControllerDesc", "При включении ядро Clash можно контролировать на порту 9090"},
        {"perMonthShort", "/мес"},
        {"perQuarterShort", "/кв"},
        {"perHalfYearShort", "/6мес"},
        {"perYearShort", "/год"},
        {"perTwoYearShort", "/2года"},
        {"perThreeYearShort", "/3года"},
        {"perOnceShort", "/раз"},
        {"twoYearPlan", "2 года"},
        {"threeYearPlan", "3 года"},
        // Each progress text keeps the ellipsis kind of its English text.
        {"checking", "Проверка..."},
        {"connecting", "Подключение..."},
        {"loading", "Загрузка..."},
        {"refreshingUserInfo", "Обновление..."},
        {"startVpn", "Запуск VPN..."},
        {"stopVpn", "Остановка VPN..."},
        {"connSwitchingNode", "Переключаемся на более стабильный узел…"},
        {"diagRefreshing", "Обновление…"},
        {"provisionStepKeys", "Синхронизируем ключи с серверами по всему миру…"},
        {"rescueCodeHint", "Вставьте код восстановления сюда…"},
        {"rescuing", "Восстановление…"},
        {"settingUpLine", "Настраиваем вашу линию…"},
        // Two lines each: the result, then what to do.
        {"rescueAutoOk", "Восстановлено из облака.\nВыйдите и войдите снова."},
        {"rescueBad", "Неверный или просроченный код.\nСкопируйте строку целиком."},
        {"rescueOk", "Готово! Точки входа обновлены.\nВойдите снова."},
        // The words for the client's main things.
        {"profile", "Профиль"},
        {"profiles", "Профили"},
        {"proxies", "Прокси"},
        {"rule", "Правило"},
        {"connection", "Соединение"},
        {"connections", "Соединения"},
        {"request", "Запрос"},
        {"requests", "Запросы"},
        {"core", "Ядро"},
        {"subSettings", "Подписка"},
        {"currentPlan", "Текущий тариф"},
        {"currentNode", "Текущий узел"},
        {"enhancedMode", "Режим TUN"},
        {"standardMode", "Стандартный режим"},
        {"systemProxy", "Системный прокси"},
        {"mode", "Режим"},
        {"global", "Глобальный"},
        {"direct", "Прямой"},
        {"delay", "Задержка"},
        {"delayTest", "Тест задержки"},
        {"walletTitle", "Кошелёк"},
        {"myOrders", "Мои заказы"},
        {"coupon", "Купон"},
        {"device", "Устройство"},
        {"account", "Аккаунт"},
        {"store", "Магазин"},
        {"settings", "Настройки"},
        {"logs", "Логи"},
        {"tools", "Инструменты"},
        {"dashboard", "Панель управления"},
        {"backup", "Резервное копирование"},
        {"restore", "Восстановить"},
        {"resources", "Ресурсы"},
        {"script", "Скрипт"},
        {"override", "Переопределить"},
    };
    // These texts take no argument and have no plural forms to choose from, so an empty list and
    // `Other` are enough.
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(ru->find(S(key))->format({}, PluralCategory::Other), S(expected)) << key;
}

TEST_F(RussianCatalogueTest, MultiLineTextsHaveTheirLines) {
    // `split` keeps empty parts by default, which the checks below rely on: "a\n\nb" gives three
    // parts with an empty one in the middle, so blank lines count.
    const auto lines = [&](const char *key) {
        return findExact(S("ru"))->find(S(key))->format({}, PluralCategory::Other).split(u'\n');
    };
    EXPECT_EQ(lines("dataCollectionContent").size(), 3);
    const QStringList invite = lines("inviteInfo");
    // Fatal, because `at(1)` on a shorter list would break QList's precondition and stop the
    // program instead of reporting a failure.
    ASSERT_EQ(invite.size(), 3);
    EXPECT_TRUE(invite.at(1).isEmpty());
    const QStringList when = lines("rescueWhenBody");
    // The seven parts are an opening line, a blank, the steps "1. " to "3. ", a blank and a
    // closing line, at indexes 0 to 6.
    ASSERT_EQ(when.size(), 7);
    EXPECT_TRUE(when.at(1).isEmpty());
    EXPECT_TRUE(when.at(2).startsWith(S("1. ")));
    EXPECT_TRUE(when.at(3).startsWith(S("2. ")));
    EXPECT_TRUE(when.at(4).startsWith(S("3. ")));
    EXPECT_TRUE(when.at(5).isEmpty());
    // The size alone would not notice a lost closing line: a text that ends in a line break still
    // yields a seventh part, but an empty one.
    EXPECT_FALSE(when.at(6).isEmpty());
}

}  // namespace
