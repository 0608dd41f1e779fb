#include "views/proxies/providers_page.h"

#include "common/app_path.h"
#include "common/caught.h"
#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "controller/common_controller_ext.h"
#include "controller/file_picker.h"
#include "controller/proxies_controller_ext.h"
#include "l10n/app_localizations.h"
#include "models/core/external_provider.h"
#include "providers/state_container.h"
#include "providers/app/view_cells.h"
#include "state/global_state.h"
#include "views/connection/catalogue_age_texts.h"
#include "views/proxies/provider_actions.h"
#include "views/proxies/provider_rows.h"

#include <QVariantMap>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
QList<ExternalProvider> providersOf(AppController &c) {
    const auto providers = c.ref().app.providersProvider.value();
    return providers ? *providers : QList<ExternalProvider>{};
}
}  // namespace

ProvidersPage::ProvidersPage(AppController &controller, FilePicker *picker, QObject *parent)
    : QObject(parent), _c(controller), _picker(picker) {
    _c.ref().app.providersProvider.listen(this, [this](const auto &, const auto &) { refresh(); });
    refresh();
}

ProvidersPage::~ProvidersPage() { _lifetime.end(); }

void ProvidersPage::refresh() {
    const QList<ExternalProvider> providers = providersOf(_c);
    std::map<QString, Watch<StateCell<bool>>> busy;
    for (const ExternalProvider &p : providers) {
        if (auto it = _busy.find(p.name); it != _busy.end()) {
            busy.emplace(p.name, std::move(it->second));
            continue;
        }
        auto watch = _c.ref().view.isUpdatingProvider.watch(ExternalProviderExt::updatingKey(p));
        watch->listen(this, [this](bool, bool) { refresh(); });
        busy.emplace(p.name, std::move(watch));
    }
    _busy = std::move(busy);

    const CatalogueAgeTexts ages;
    const QString entries = AppLocalizations().entries();
    const auto rows = [&](const QList<ExternalProvider> &list) {
        QVariantList out;
        for (const ExternalProvider &p : list) {
            QVariant info;
            if (p.subscriptionInfo)
                info = QVariantMap{{u"upload"_s, p.subscriptionInfo->upload},
                                   {u"download"_s, p.subscriptionInfo->download},
                                   {u"total"_s, p.subscriptionInfo->total},
                                   {u"expire"_s, p.subscriptionInfo->expire}};
            out.push_back(QVariantMap{{u"name"_s, p.name},
                                      {u"line"_s, providerUpdateLine(p, ages, entries)},
                                      {u"info"_s, info},
                                      {u"canSync"_s, providerCanSync(p)},
                                      {u"updating"_s, _busy.at(p.name)->value()}});
        }
        return out;
    };
    const ProviderSections sections = providerSections(providers);
    _proxy = rows(sections.proxy);
    _rule = rows(sections.rule);
    Q_EMIT providersChanged();
}

std::optional<ExternalProvider> ProvidersPage::find(const QString &name) const {
    for (const ExternalProvider &p : providersOf(_c))
        if (p.name == name) return p;
    return std::nullopt;
}

void ProvidersPage::updateAll() { runDetached(runUpdateAll()); }

QCoro::Task<> ProvidersPage::runUpdateAll() {
    const Lifetime::Token life = _lifetime.token();
    std::unique_ptr<ProviderActionsPort> port = ProviderActionsPort::forController(_c);
    QCoro::Task<QList<UpdatingMessage>> updating = updateAllProviders(*port, providersOf(_c));
    const QList<UpdatingMessage> messages = co_await std::move(updating);
    if (life.ended() || messages.isEmpty()) co_return;
    QVariantList out;
    for (const UpdatingMessage &m : messages)
        out.push_back(QVariantMap{{u"label"_s, m.label}, {u"message"_s, m.message}});
    Q_EMIT updateFailures(out);
}

void ProvidersPage::sync(const QString &name) {
    const std::optional<ExternalProvider> provider = find(name);
    if (!provider || !providerCanSync(*provider)) return;
    AppController &c = _c;
    CommonControllerExt::SafeRunOptions options;
    options.silence = false;
    options.onEnd = [&c] { ProxiesControllerExt::updateGroupsDebounce(c); };
    runDetached(CommonControllerExt::safeRunVoid(
        c,
        [&c, provider = *provider]() -> QCoro::Task<> {
            QCoro::Task<QString> updating = ProxiesControllerExt::updateProvider(c, provider);
            const QString message = co_await std::move(updating);
            if (!message.isEmpty()) throw std::runtime_error(message.toStdString());
        },
        std::move(options)));
}

void ProvidersPage::upload(const QString &name) {
    if (const std::optional<ExternalProvider> provider = find(name)) runDetached(runUpload(*provider));
}

QCoro::Task<> ProvidersPage::runUpload(ExternalProvider provider) {
    AppController &c = _c;
    FilePicker *picker = _picker;
    QCoro::Task<bool> running = CommonControllerExt::safeRunVoid(c, [&c, picker, provider]() -> QCoro::Task<> {
        std::optional<PickedFile> picked;
        if (picker) {
            QCoro::Task<std::optional<PickedFile>> picking = picker->pickerFile(maxProfileFileBytes);
            picked = co_await std::move(picking);
        }
        if (!picked || !picked->bytes || picked->bytes->isEmpty()) {
            // Nothing picked: nothing written, the groups are refreshed all the same.
            ProxiesControllerExt::updateGroupsDebounce(c);
            co_return;
        }
        std::unique_ptr<ProviderActionsPort> port = ProviderActionsPort::forController(c);
        QCoro::Task<Result<void, UploadError>> uploading =
            uploadProviderFile(*port, provider, *picked->bytes, AppPath::instance().getProvidersRootPath());
        const Result<void, UploadError> outcome = co_await std::move(uploading);
        if (!outcome) throw std::runtime_error(outcome.error().message.toStdString());
    });
    co_await std::move(running);
}
