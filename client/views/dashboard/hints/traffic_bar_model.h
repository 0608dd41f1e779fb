#pragma once

// The traffic bar's four texts. A sample arrives every second while
// connected; each text notifies on its own and only when it changed, so a
// sample re-evaluates only the bar's bindings whose figure moved. A language
// switch writes them anew in the new language's digits.

#include "providers/cells/state_cell.h"
#include "views/dashboard/frame/dashboard_figures.h"

#include <QObject>
#include <QProperty>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class AppLocalizations;
class StateContainer;

class TrafficBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString upRate READ upRate NOTIFY upRateChanged)
    Q_PROPERTY(QString upTotal READ upTotal NOTIFY upTotalChanged)
    Q_PROPERTY(QString downRate READ downRate NOTIFY downRateChanged)
    Q_PROPERTY(QString downTotal READ downTotal NOTIFY downTotalChanged)

public:
    explicit TrafficBarModel(StateContainer &container, QObject *parent = nullptr);
    ~TrafficBarModel() override;

    [[nodiscard]] const TrafficBarFigures &figures() const { return _shown; }
    [[nodiscard]] QString upRate() const { return _shown.upRate; }
    [[nodiscard]] QString upTotal() const { return _shown.upTotal; }
    [[nodiscard]] QString downRate() const { return _shown.downRate; }
    [[nodiscard]] QString downTotal() const { return _shown.downTotal; }

Q_SIGNALS:
    void upRateChanged();
    void upTotalChanged();
    void downRateChanged();
    void downTotalChanged();

private:
    void show(TrafficBarFigures next);

    // Counts language switches; the figures' binding reads it.
    QProperty<int> _language{0};
    std::unique_ptr<AppLocalizations> _texts;
    StateCell<TrafficBarFigures> _figures;
    TrafficBarFigures _shown;
    QPropertyNotifier _notifier;
};
