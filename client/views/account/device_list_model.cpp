/*
 * Turns the JSON device list from the backend into rows and texts for QML, and signs a device out.
 * load() and revoke() start coroutines that update _devices and the two flags and emit changed(),
 * on which QML reads the getters again; these build their result anew at each call. A row number
 * is an index into _devices, so it means something only against the list as last loaded.
 */
#include "views/account/device_list_model.h"

#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/json_fields.h"
#include "l10n/app_localizations.h"
#include "views/account/account_backend.h"
#include "views/account/device_texts.h"
#include "views/shared/time_text.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// A field as text; empty when absent or null.
QString deviceField(const Json &device, std::string_view key) {
    const Json *value = pelko::json::memberOf(device, key);
    if (!value || value->is_null()) return {};
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    // A value of another type appears as its JSON text, so the number 42 gives "42".
    return QString::fromStdString(value->dump());
}

bool isCurrentDevice(const Json &device) {
    const Json *value = pelko::json::memberOf(device, "current");
    // The type is checked before get<bool>(), so a string "true" or a number 1 counts as not
    // current instead of raising a type error.
    return value && value->is_boolean() && value->get<bool>();
}

// The name, else the platform, else `fallback`.
QString deviceNameOr(const Json &device, const QString &fallback) {
    const QString name = deviceField(device, "device_name");
    if (!name.isEmpty()) return name;
    // The fallback stands in only for an absent or null platform; a platform that is an empty
    // string is returned as it is.
    const Json *platform = pelko::json::memberOf(device, "platform");
    if (platform && !platform->is_null()) return deviceField(device, "platform");
    return fallback;
}

QString orMissingText(const QString &text, const QString &missing) { return text.isEmpty() ? missing : text; }

}  // namespace

DeviceListModel::DeviceListModel(AccountBackend &backend, QObject *parent)
    : QObject(parent), _backend(backend), _texts(std::make_unique<AppLocalizations>()) {
    // The getters read the texts of the current language, so re-emitting changed() is enough to
    // redraw an open page in the new one.
    connect(_texts.get(), &AppLocalizations::languageChanged, this, &DeviceListModel::changed);
}

DeviceListModel::~DeviceListModel() = default;

QVariantList DeviceListModel::rows() const {
    const DeviceTexts t = deviceTexts();
    QVariantList out;
    for (const Json &device : _devices) {
        QVariantMap row;
        row[u"title"_s] = deviceNameOr(device, t.deviceFallback);
        row[u"current"_s] = isCurrentDevice(device);
        row[u"platformLine"_s] = QString(deviceField(device, "platform") + u"  "_s +
                                         time_text::instantText(pelko::json::memberOf(device, "last_seen_at"),
                                                                time_text::Part::DateAndTime, QString()));
        row[u"ipLine"_s] = QString(t.ipLabel + u": "_s + orMissingText(deviceField(device, "ip"), t.missing));
        row[u"placeLine"_s] = QString(t.placeLabel + u": "_s + orMissingText(deviceField(device, "geo"), t.missing));
        out.push_back(row);
    }
    return out;
}

QString DeviceListModel::title() const { return deviceTexts().title; }

QString DeviceListModel::countText() const { return deviceCountText(qint64(_devices.size())); }

QString DeviceListModel::emptyText() const { return deviceTexts().empty; }
QString DeviceListModel::failedText() const { return deviceTexts().loadFailed; }
QString DeviceListModel::retryText() const { return deviceTexts().retry; }
QString DeviceListModel::thisDeviceText() const { return deviceTexts().thisDevice; }
QString DeviceListModel::signOutText() const { return deviceTexts().signOut; }
QString DeviceListModel::cancelText() const { return deviceTexts().cancel; }
QString DeviceListModel::dialogTitle() const { return deviceTexts().dialogTitle; }

void DeviceListModel::load() { runDetached(loadNow()); }

QCoro::Task<> DeviceListModel::loadNow() {
    // The token is taken before the first suspension. The page may close while the request runs,
    // so after co_await it has to be checked before any member is touched.
    const Lifetime::Token life = _lifetime.token();
    _loading = true;
    _failed = false;
    Q_EMIT changed();
    auto reading = _backend.listDevices();
    GwOutcome<std::vector<Json>> answer = co_await std::move(reading);
    if (life.ended()) co_return;
    if (answer) _devices = std::move(answer.value());
    // The list keeps what it had, but the failure is what shows.
    else _failed = true;
    _loading = false;
    Q_EMIT changed();
}

bool DeviceListModel::canRevoke(int row) const {
    // The sign test comes first because a negative row cast to size_t would become a huge index;
    // the range test then guards the access to _devices.
    return row >= 0 && std::size_t(row) < _devices.size() &&
           !deviceField(_devices[std::size_t(row)], "install_id").isEmpty();
}

QString DeviceListModel::revokeText(int row) const {
    if (row < 0 || std::size_t(row) >= _devices.size()) return {};
    const DeviceTexts t = deviceTexts();
    const Json &device = _devices[std::size_t(row)];
    if (isCurrentDevice(device)) return t.dialogThisDevice;
    return deviceSignOutOtherText(deviceNameOr(device, t.nameFallback));
}

void DeviceListModel::revoke(int row) { runDetached(revokeNow(row)); }

QCoro::Task<> DeviceListModel::revokeNow(int row) {
    if (!canRevoke(row)) co_return;
    const Lifetime::Token life = _lifetime.token();
    // The id is copied out before the wait: a load finishing meanwhile replaces _devices, and the
    // same row could then be another device or none.
    const QString id = deviceField(_devices[std::size_t(row)], "install_id");
    auto asking = _backend.revokeDevice(id);
    const GwOutcome<bool> done = co_await std::move(asking);
    if (life.ended()) co_return;
    // There are three outcomes: an error ends here with a log entry, while an answer of true or
    // false shows its message and reloads the list, so that a refusal also brings the rows up to
    // date.
    if (!done) {
        // Out of reach: no message and no reload on the page; the log keeps it.
        CommonPrint::instance().log(u"device sign-out failed: "_s + done.error().toString(), LogLevel::warning);
        co_return;
    }
    Q_EMIT message(done.value() ? deviceTexts().signedOut : deviceTexts().failed);
    auto reloading = loadNow();
    co_await std::move(reloading);
}
