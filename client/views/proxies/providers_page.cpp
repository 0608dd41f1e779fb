/*
 * Turns the engine's provider list into two row lists for the providers sheet and passes update
 * requests on to the sheet's actions. refresh() rebuilds both lists when the provider list or a
 * provider's updating flag changes. Requests name a provider and are looked up in the current
 * list, so a name that has gone does nothing. Updating all runs as a detached coroutine that can
 * outlast the page, so it checks the page's lifetime before it reports.
 */
#include "views/proxies/providers_page.h"

#include "common/detached_task.h"
#include "l10n/app_localizations.h"
#include "models/core/external_provider.h"
#include "providers/state_container.h"
#include "providers/app/view_cells.h"
#include "state/global_state.h"
#include "views/connection/catalogue_age_texts.h"
#include "views/proxies/provider_rows.h"
#include "views/proxies/provider_sheet_actions.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {
QList<ExternalProvider> providersOf(const StateContainer &state) {
    const auto providers = state.app.providersProvider.value();
    return providers ? *providers : QList<ExternalProvider>{};
}
}  // namespace

ProvidersPage::ProvidersPage(StateContainer &state, ProviderSheetActions &actions, QObject *parent)
    : QObject(parent), _state(state), _actions(actions) {
    _state.app.providersProvider.listen(this, [this](const auto &, const auto &) { refresh(); });
    refresh();
}

// Ends the lifetime first, so a runUpdateAll() still waiting sees that and emits nothing.
ProvidersPage::~ProvidersPage() { _lifetime.end(); }

void ProvidersPage::refresh() {
    const QList<ExternalProvider> providers = providersOf(_state);
    std::map<QString, Watch<StateCell<bool>>> busy;
    for (const ExternalProvider &p : providers) {
        // A watch already held moves over with its listener. Replacing it could destroy the very
        // watch whose listener is running this refresh.
        if (auto it = _busy.find(p.name); it != _busy.end()) {
            busy.emplace(p.name, std::move(it->second));
            continue;
        }
        auto watch = _state.view.isUpdatingProvider.watch(ExternalProviderExt::updatingKey(p));
        watch->listen(this, [this](bool, bool) { refresh(); });
        busy.emplace(p.name, std::move(watch));
    }
    // Watches left in the old map belong to providers that are gone and go with it. This must come
    // before the rows are built, which read each flag through _busy.at() and need an entry for its
    // name.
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
    for (const ExternalProvider &p : providersOf(_state))
        if (p.name == name) return p;
    return std::nullopt;
}

void ProvidersPage::updateAll() { runDetached(runUpdateAll()); }

QCoro::Task<> ProvidersPage::runUpdateAll() {
    // Taken before the first suspension and kept in the coroutine's frame, so it can still be
    // asked once the page is gone.
    const Lifetime::Token life = _lifetime.token();
    QCoro::Task<QList<UpdatingMessage>> updating = _actions.updateAll(providersOf(_state));
    const QList<UpdatingMessage> messages = co_await std::move(updating);
    // The page's signals are out of reach once it has gone, so this check comes before the emit.
    if (life.ended() || messages.isEmpty()) co_return;
    QVariantList out;
    for (const UpdatingMessage &m : messages)
        out.push_back(QVariantMap{{u"label"_s, m.label}, {u"message"_s, m.message}});
    Q_EMIT updateFailures(out);
}

void ProvidersPage::sync(const QString &name) {
    const std::optional<ExternalProvider> provider = find(name);
    // The rule behind the row's canSync is applied again, to the provider as it is now rather than
    // as the row showed it.
    if (provider && providerCanSync(*provider)) _actions.sync(*provider);
}

void ProvidersPage::upload(const QString &name) {
    if (const std::optional<ExternalProvider> provider = find(name)) _actions.upload(*provider);
}
