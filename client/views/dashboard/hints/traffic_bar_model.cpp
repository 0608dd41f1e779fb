/*
 * Turns the traffic samples and the running total into four texts. A binding computes the figures,
 * its notifier passes them to show(), and show() compares them with the last set to choose the
 * signals.
 */
#include "views/dashboard/hints/traffic_bar_model.h"

#include "l10n/app_localizations.h"
#include "providers/state_container.h"

TrafficBarModel::TrafficBarModel(StateContainer &container, QObject *parent)
    : QObject(parent), _texts(std::make_unique<AppLocalizations>()) {
    AppCells &app = container.app;
    connect(_texts.get(), &AppLocalizations::languageChanged, this,
            [this] { _language.setValue(_language.value() + 1); });
    _figures.bindTo([&app, this] {
        // Read only to make the binding depend on the counter; a language switch changes no
        // traffic cell.
        static_cast<void>(_language.value());
        const Ring<Traffic> ring = app.trafficsProvider.value();
        return trafficBarFigures(ring ? ring->list() : QList<Traffic>{}, app.totalTrafficProvider.value());
    });
    // Seeded before the notifier is added, so the first figures raise no signal.
    _shown = _figures.value();
    _notifier = _figures.bindable().addNotifier([this] { show(_figures.value()); });
}

TrafficBarModel::~TrafficBarModel() = default;

void TrafficBarModel::show(TrafficBarFigures next) {
    // The whole set is swapped before the first signal, so a handler reading all four texts never
    // sees a mix.
    const TrafficBarFigures prev = std::exchange(_shown, std::move(next));
    if (prev.upRate != _shown.upRate) Q_EMIT upRateChanged();
    if (prev.upTotal != _shown.upTotal) Q_EMIT upTotalChanged();
    if (prev.downRate != _shown.downRate) Q_EMIT downRateChanged();
    if (prev.downTotal != _shown.downTotal) Q_EMIT downTotalChanged();
}

#include "moc_traffic_bar_model.cpp"
