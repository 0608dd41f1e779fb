/*
 * Derives the page's figures from the shared user-information cell whenever they are read, so only
 * the plan name, the guest flag and the loading count are kept here. A refresh fetches the
 * information, writes it into the cell and then looks the plan's name up in the catalogue. One
 * signal, changed, covers all the properties: it is raised by the cell, by a language change and
 * by the model's own state. The coroutines run detached and may outlast the model, so each checks
 * its lifetime token after a wait before touching a member.
 */
#include "views/account/account_screen_model.h"

#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/json_fields.h"
#include "l10n/app_localizations.h"
#include "enum/enums.h"
#include "providers/state_container.h"
#include "views/account/account_backend.h"
#include "views/account/account_figures.h"
#include "views/shared/time_text.h"

using namespace Qt::StringLiterals;
namespace fig = account_figures;

namespace {

// A JSON null counts as absent, like a missing key or missing information. A true result therefore
// also proves that the optional holds a value, which the callers rely on when they dereference it.
bool infoHas(const std::optional<Json> &info, std::string_view key) {
    if (!info) return false;
    const Json *value = pelko::json::memberOf(*info, key);
    return value && !value->is_null();
}

// Brings an id to text whatever its type, so the number 3 and the string "3" compare equal.
QString planIdText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

}  // namespace

AccountScreenModel::AccountScreenModel(AccountBackend &backend, StateContainer &container, QObject *parent)
    : QObject(parent), _backend(backend), _container(container), _texts(std::make_unique<AppLocalizations>()) {
    container.app.userInfoProvider.listen(
        this, [this](const std::optional<Json> &, const std::optional<Json> &) { Q_EMIT changed(); });
    // The texts are put together in the getters, so a new language only needs the signal for the
    // page to read them again.
    connect(_texts.get(), &AppLocalizations::languageChanged, this, &AccountScreenModel::changed);
}

AccountScreenModel::~AccountScreenModel() = default;

std::optional<Json> AccountScreenModel::info() const {
    std::optional<Json> value = _container.app.userInfoProvider.value();
    // Anything but an object is treated as no information, so the getters can look up members
    // without checking the type.
    if (value && !value->is_object()) return std::nullopt;
    return value;
}

bool AccountScreenModel::hasInfo() const { return info().has_value(); }

QString AccountScreenModel::email() const {
    const std::optional<Json> map = info();
    const QString text = map ? pelko::json::textOr(*map, "email") : QString();
    return text.isEmpty() ? _texts->unknown() : text;
}

QString AccountScreenModel::planText() const {
    // A name found by the last lookup wins; without one the text only tells whether the
    // information carries a plan id.
    if (_planName) return *_planName;
    if (!infoHas(info(), "plan_id")) return _texts->noPlan();
    return _texts->subscribed();
}

QString AccountScreenModel::expireText() const {
    const std::optional<Json> map = info();
    if (!infoHas(map, "expired_at")) return _texts->unlimited();
    return time_text::instantText(pelko::json::memberOf(*map, "expired_at"), time_text::Part::DateAndTime,
                                  _texts->unknown());
}

QString AccountScreenModel::daysText() const {
    const std::optional<Json> map = info();
    if (!infoHas(map, "expired_at")) return _texts->unlimited();
    const qint64 at = fig::intSafe(*map, "expired_at");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Expiry is tested first because remainingDays gives 0 both for a past time and for the last
    // hour before expiry.
    if (fig::isExpired(at, now)) return _texts->expired();
    return QString::number(fig::remainingDays(at, now)) + _texts->daysUnit();
}

bool AccountScreenModel::daysAlert() const {
    const std::optional<Json> map = info();
    if (!infoHas(map, "expired_at")) return false;
    const qint64 at = fig::intSafe(*map, "expired_at");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Days are rounded up, so the alert starts with 168 whole hours left: (168 + 23) / 24 is 7,
    // while 169 hours still give 8.
    return fig::isExpired(at, now) || fig::remainingDays(at, now) <= 7;
}

QString AccountScreenModel::usageText() const {
    const std::optional<Json> map = info();
    // Upload and download both count against the quota; without information both sides of the text
    // show zero.
    const qint64 used = map ? fig::intSafe(*map, "u") + fig::intSafe(*map, "d") : 0;
    const qint64 total = map ? fig::intSafe(*map, "transfer_enable") : 0;
    return fig::formatBytes(used, 4) + u" / "_s + fig::formatBytes(total, 4);
}

double AccountScreenModel::ratio() const {
    const std::optional<Json> map = info();
    if (!map) return 0;
    return fig::usageRatio(fig::intSafe(*map, "u") + fig::intSafe(*map, "d"), fig::intSafe(*map, "transfer_enable"));
}

QString AccountScreenModel::ratioText() const { return fig::percentText(ratio()); }

QString AccountScreenModel::uploadText() const {
    const std::optional<Json> map = info();
    return fig::formatBytes(map ? fig::intSafe(*map, "u") : 0, 4);
}

QString AccountScreenModel::downloadText() const {
    const std::optional<Json> map = info();
    return fig::formatBytes(map ? fig::intSafe(*map, "d") : 0, 4);
}

void AccountScreenModel::open() {
    refresh();
    const bool guest = _backend.isGuestSession();
    // The guest flag is read from the backend only here, so a session that changes while the page
    // is open shows at the next opening.
    if (guest == _guest) return;
    _guest = guest;
    Q_EMIT changed();
}

void AccountScreenModel::refresh() { runDetached(refreshNow()); }

void AccountScreenModel::setLoading(bool on) {
    // A count rather than a flag: when two refreshes overlap, loading stays true until the second
    // one has finished too.
    _loading += on ? 1 : -1;
    Q_EMIT changed();
}

QCoro::Task<> AccountScreenModel::refreshNow() {
    if (!_backend.isLoggedIn()) co_return;
    const Lifetime::Token life = _lifetime.token();
    setLoading(true);
    auto reading = _backend.userInfo();
    const Json answer = co_await std::move(reading);
    if (life.ended()) co_return;
    // An answer without an object under data leaves the cell and the plan name as they were.
    if (const Json *data = pelko::json::objectAt(answer, "data")) {
        Json copy = *data;
        // The cell is written before the plan lookup, so the figures do not wait for the
        // catalogue.
        _container.app.userInfoProvider.set(std::optional<Json>(copy));
        const Json *planId = pelko::json::memberOf(copy, "plan_id");
        // The facade marks a plan id it made up itself: looking that one up
        // would name some catalogue plan as everyone's.
        const bool planKnown = pelko::json::flagOr(copy, "plan_id_known", true);
        if (planId && !planId->is_null() && planKnown) {
            auto looking = lookUpPlan(*planId);
            co_await std::move(looking);
            if (life.ended()) co_return;
        } else if (_planName) {
            // Without a usable plan id, a name left from an earlier refresh would describe the
            // wrong plan.
            _planName.reset();
            Q_EMIT changed();
        }
    }
    setLoading(false);
}

QCoro::Task<> AccountScreenModel::lookUpPlan(Json planId) {
    const Lifetime::Token life = _lifetime.token();
    auto reading = _backend.plans();
    const GwOutcome<Json> plans = co_await std::move(reading);
    if (life.ended()) co_return;
    // A failed lookup is only logged; the name found earlier stays.
    if (!plans) {
        CommonPrint::instance().log(_texts->planInfoError() + u": "_s + plans.error().toString(), LogLevel::warning);
        co_return;
    }
    std::optional<QString> name;
    const Json *list = pelko::json::memberOf(plans.value(), "data");
    const QString wanted = planIdText(planId);
    if (list && list->is_array())
        for (const Json &plan : *list) {
            if (!plan.is_object()) continue;
            const Json *id = pelko::json::memberOf(plan, "id");
            // Ids are compared as text, since the catalogue and the user information may give them
            // in different types.
            if (!id || planIdText(*id) != wanted) continue;
            const Json *planName = pelko::json::memberOf(plan, "name");
            if (planName && !planName->is_null()) name = planIdText(*planName);
            break;
        }
    // When no entry matches, or the match has no name, this clears the old name and planText falls
    // back to its general wording.
    _planName = name;
    Q_EMIT changed();
}

void AccountScreenModel::logout() { runDetached(signOutNow()); }

void AccountScreenModel::loginOrRegister() { runDetached(signOutNow()); }

// The two cells are cleared only after the backend has finished signing out, so whoever watches
// them sees the session end once the backend is done with it.
QCoro::Task<> AccountScreenModel::signOutNow() {
    const Lifetime::Token life = _lifetime.token();
    auto clearing = _backend.signOut();
    co_await std::move(clearing);
    if (life.ended()) co_return;
    _container.app.authTokenProvider.set(std::nullopt);
    _container.app.userInfoProvider.set(std::nullopt);
}

void AccountScreenModel::toStore() { _container.app.currentPageLabelProvider.set(PageLabel::store); }
