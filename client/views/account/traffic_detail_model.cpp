/*
 * Loads the usage object and turns it into the figures and texts of the details page. loadNow()
 * replaces _usage as a whole and emits changed(); the getters then derive what they show from it
 * at each read. The private figure getters give 0 while there is no usage, so the text getters
 * work before the first load and after a failed one.
 */
#include "views/account/traffic_detail_model.h"

#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/json_fields.h"
#include "l10n/app_localizations.h"
#include "views/account/account_backend.h"
#include "views/account/account_figures.h"
#include "views/shared/time_text.h"

using namespace Qt::StringLiterals;
namespace fig = account_figures;

namespace {

constexpr int kDetailLargestUnit = 5;  // this page goes on to PB

}  // namespace

TrafficDetailModel::TrafficDetailModel(AccountBackend &backend, QObject *parent)
    : QObject(parent), _backend(backend), _texts(std::make_unique<AppLocalizations>()) {
    connect(_texts.get(), &AppLocalizations::languageChanged, this, &TrafficDetailModel::changed);
}

TrafficDetailModel::~TrafficDetailModel() = default;

qint64 TrafficDetailModel::upload() const { return _usage ? fig::intSafe(*_usage, "upload") : 0; }

qint64 TrafficDetailModel::download() const { return _usage ? fig::intSafe(*_usage, "download") : 0; }

qint64 TrafficDetailModel::used() const {
    if (!_usage) return 0;
    // Only an absent figure is summed; a null one reads as 0.
    if (!pelko::json::memberOf(*_usage, "used")) return upload() + download();
    return fig::intSafe(*_usage, "used");
}

qint64 TrafficDetailModel::total() const { return _usage ? fig::intSafe(*_usage, "total") : 0; }

qint64 TrafficDetailModel::remaining() const {
    if (!_usage) return 0;
    // The computed figure stops at 0 when more was used than allowed: total 10 and used 12 give 0,
    // not -2. A figure that came with the answer is taken without this limit.
    if (!pelko::json::memberOf(*_usage, "remaining")) return std::max<qint64>(0, total() - used());
    return fig::intSafe(*_usage, "remaining");
}

// This is also true while no usage is held, since the four figures are 0 then; hasUsage() tells
// the two cases apart.
bool TrafficDetailModel::empty() const { return used() == 0 && total() == 0 && upload() == 0 && download() == 0; }

double TrafficDetailModel::ratio() const { return fig::usageRatio(used(), total()); }

QString TrafficDetailModel::headerText() const {
    // A total below 1 counts as no limit, so the second half becomes the word for unlimited
    // instead of a zero size.
    return fig::formatBytes(used(), kDetailLargestUnit) + u" / "_s +
           (unlimited() ? _texts->unlimited() : fig::formatBytes(total(), kDetailLargestUnit));
}

QString TrafficDetailModel::ratioText() const { return unlimited() ? u"∞"_s : fig::percentText(ratio()); }

QString TrafficDetailModel::usedText() const { return fig::formatBytes(used(), kDetailLargestUnit); }

QString TrafficDetailModel::remainingText() const {
    return unlimited() ? _texts->unlimited() : fig::formatBytes(remaining(), kDetailLargestUnit);
}

QString TrafficDetailModel::uploadText() const { return fig::formatBytes(upload(), kDetailLargestUnit); }

QString TrafficDetailModel::downloadText() const { return fig::formatBytes(download(), kDetailLargestUnit); }

QString TrafficDetailModel::expireText() const {
    // Missing usage and a missing key both arrive as a null pointer, so one call covers the two
    // cases, with the "unknown" text as its fallback.
    return time_text::instantText(_usage ? pelko::json::memberOf(*_usage, "expired_at") : nullptr,
                                  time_text::Part::DateOnly, _texts->unknown());
}

QString TrafficDetailModel::updatedText() const {
    return _texts->trafficUpdatedAt(
        time_text::instantText(_usage ? pelko::json::memberOf(*_usage, "updated_at") : nullptr,
                               time_text::Part::DateAndTime, _texts->unknown()));
}

void TrafficDetailModel::load() { runDetached(loadNow()); }

QCoro::Task<> TrafficDetailModel::loadNow() {
    // Taken before the wait, because the page may close and destroy the model while the request is
    // running.
    const Lifetime::Token life = _lifetime.token();
    _loading = true;
    _failed = false;
    Q_EMIT changed();
    auto reading = _backend.usage();
    const GwOutcome<std::optional<Json>> answer = co_await std::move(reading);
    if (life.ended()) co_return;
    if (!answer)
        CommonPrint::instance().log(_texts->trafficLoadFailed() + u": "_s + answer.error().toString(),
                                    LogLevel::warning);
    // An error, an empty answer and JSON that is not an object all end as no usage. The object
    // check matters because the getters look up keys in it. Only the error has been logged above.
    _usage = answer && answer.value() && answer.value()->is_object() ? answer.value() : std::nullopt;
    _failed = !_usage;
    _loading = false;
    Q_EMIT changed();
}
