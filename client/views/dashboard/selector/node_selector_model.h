#pragma once

// The node selector card's state: which of its cases shows (provisioning,
// its outcome, the first fetch, its failure, the current node, no nodes),
// the current node's text and the node its delay button tests. The outcome
// of a guest's provisioning stays up for a while after it ends, but only
// when it ended while the card was on screen: the card says when it is shown.
// An automatic selection resolved through the lowest delay follows the
// delays of the members it looked at, and no others.

#include "providers/cells/derived_cell.h"
#include "providers/derived/lookup_cells.h"
#include "models/state/groups_state.h"
#include "views/dashboard/selector/node_selection.h"

#include <QObject>
#include <QProperty>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <vector>

class AppController;
class ClockTimer;
class StateContainer;

class NodeSelectorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(Card card READ shownCard NOTIFY changed)
    Q_PROPERTY(ProvisionPhase provisionPhase READ provisionPhase NOTIFY changed)
    Q_PROPERTY(QString nodeText READ nodeText NOTIFY changed)
    Q_PROPERTY(QString testTarget READ testTarget NOTIFY changed)
    Q_PROPERTY(bool showDelayTest READ showDelayTest NOTIFY changed)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    // The card shown, as the views compare it (SelectorCard, in its order).
    enum Card {
        CardProvisioning,
        CardProvisionSlow,
        CardProvisionReady,
        CardFetching,
        CardFetchFailed,
        CardCurrentNode,
        CardNoNodes
    };
    Q_ENUM(Card)
    // The provisioning card's phase.
    enum ProvisionPhase { Active, Slow, Ready };
    Q_ENUM(ProvisionPhase)

    static constexpr std::chrono::milliseconds kOutcomeShown{3'200};

    explicit NodeSelectorModel(StateContainer &container, QObject *parent = nullptr);
    static std::unique_ptr<NodeSelectorModel> forController(AppController &c, QObject *parent = nullptr);
    ~NodeSelectorModel() override;

    [[nodiscard]] SelectorCard card() const { return _card; }
    [[nodiscard]] Card shownCard() const;
    [[nodiscard]] ProvisionPhase provisionPhase() const;
    [[nodiscard]] const CurrentNode &current() const { return _current; }
    [[nodiscard]] QString nodeText() const { return _current.text; }
    [[nodiscard]] QString testTarget() const { return _current.testTarget; }
    [[nodiscard]] bool showDelayTest() const { return !_current.text.isEmpty() && !_current.testTarget.isEmpty(); }
    [[nodiscard]] bool provisioningDone() const { return _provisioningDone; }
    [[nodiscard]] bool shown() const { return _shown; }
    void setShown(bool shown);
    // The delays the card follows now (tests read it).
    [[nodiscard]] QStringList watchedDelays() const { return _watchedNames; }

    // A tap on the current-node card.
    Q_INVOKABLE void openNodePage();
    // Computes now when a change is pending.
    void refresh();

Q_SIGNALS:
    void changed();
    void shownChanged();
    void nodePageRequested();

private:
    struct Inputs {
        bool guestProvisioning = false;
        std::optional<bool> outcome;
        bool fetching = false;
        bool failed = false;
        QList<Group> shown;
        Shared<QList<Group>> engineGroups;
        QMap<QString, QString> selected;
        bool operator==(const Inputs &) const = default;
    };
    void schedule();
    void recompute();
    void watchDelays(const QStringList &names);
    void provisioningChanged(bool before, bool now);

    StateContainer &_container;
    Watch<Derived<GroupsState>> _groups;
    Watch<Derived<QMap<QString, QString>>> _selected;
    StateCell<Inputs> _inputs;
    QPropertyNotifier _inputsChanged;
    std::vector<Watch<Derived<std::optional<qint64>>>> _delays;
    std::vector<QPropertyNotifier> _delayNotifiers;
    QStringList _watchedNames;
    std::unique_ptr<ClockTimer> _outcomeTimer;
    SelectorCard _card = SelectorCard::noNodes;
    CurrentNode _current;
    bool _provisioningDone = false;
    bool _shown = false;
    bool _scheduled = false;
};
