#pragma once

// The providers sheet: the engine's proxy providers, then its rule
// providers, each with the age of its last update, its entries and its
// subscription; updating all or one, and loading one from a file. Work the
// sheet started runs on after it closes; only its dialogs are dropped then.

#include "common/lifetime.h"
#include "providers/cells/keyed_cells.h"
#include "providers/cells/state_cell.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <map>

class ProviderSheetActions;
class StateContainer;
struct ExternalProvider;

class ProvidersPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the proxies page")
    // Rows: {name, line, info, canSync, updating}.
    Q_PROPERTY(QVariantList proxyProviders READ proxyProviders NOTIFY providersChanged)
    Q_PROPERTY(QVariantList ruleProviders READ ruleProviders NOTIFY providersChanged)

public:
    // `actions` outlive the sheet.
    ProvidersPage(StateContainer &state, ProviderSheetActions &actions, QObject *parent = nullptr);
    ~ProvidersPage() override;

    [[nodiscard]] QVariantList proxyProviders() const { return _proxy; }
    [[nodiscard]] QVariantList ruleProviders() const { return _rule; }

    // Every provider at once; failures come back in one updateFailures.
    Q_INVOKABLE void updateAll();
    // One provider the engine downloads; its failure is shown in a dialog.
    Q_INVOKABLE void sync(const QString &name);
    // The provider's content from a file the user picks.
    Q_INVOKABLE void upload(const QString &name);

Q_SIGNALS:
    void providersChanged();
    // [{label, message}] of the providers whose update failed.
    void updateFailures(const QVariantList &messages);

private:
    void refresh();
    [[nodiscard]] std::optional<ExternalProvider> find(const QString &name) const;
    QCoro::Task<> runUpdateAll();

    StateContainer &_state;
    ProviderSheetActions &_actions;
    std::map<QString, Watch<StateCell<bool>>> _busy;
    QVariantList _proxy;
    QVariantList _rule;
    Lifetime _lifetime;
};
