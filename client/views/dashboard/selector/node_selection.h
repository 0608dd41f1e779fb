#pragma once

// Which node the dashboard names and how the node selection page splits the
// main group into region tabs: the main group, the node an automatic group
// most likely uses, the current-node text, the selector card's case, region
// keyword matching, the nodes a test of all covers, and the comparison of
// subscription addresses without their "flag" parameter. Pure functions.

#include "models/group.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

using DelayOf = std::function<std::optional<qint64>(const QString &name)>;

// The first Selector group not named "GLOBAL".
[[nodiscard]] std::optional<Group> mainGroupOf(const QList<Group> &groups);
[[nodiscard]] std::optional<Group> groupNamed(const QList<Group> &groups, const QString &name);

// The selectable member (not an automatic group) with the lowest valid delay,
// the earlier one on a tie; `allGroups` decides which members are selectable.
[[nodiscard]] std::optional<QString> lowestDelayNode(const Group &group, const QList<Group> &allGroups,
                                                     const DelayOf &delayOf);

struct CurrentNode {
    QString text;        // "" when nothing is selected
    QString testTarget;  // the node the delay button tests
    bool isAuto = false;
    QString resolved;  // the automatic group's node, when isAuto
    bool operator==(const CurrentNode &) const = default;
};
// `shown`: the current mode's group list; `engineGroups`: every group the
// engine reports (selections and delays are looked up there).
[[nodiscard]] CurrentNode currentNode(const QList<Group> &shown, const QList<Group> &engineGroups,
                                      const QMap<QString, QString> &selectedMap, const QString &autoSelectText,
                                      const DelayOf &delayOf);

enum class SelectorCard { provisioning, provisionSlow, provisionReady, fetching, fetchFailed, currentNode, noNodes };
struct SelectorInputs {
    bool guestProvisioning = false;
    bool provisioningDone = false;
    std::optional<bool> provisionOutcome;
    bool groupsEmpty = true;
    bool bootstrapFetching = false;
    bool bootstrapFailed = false;
};
[[nodiscard]] SelectorCard selectorCard(const SelectorInputs &in);

struct Region {
    QString label;
    QStringList keywords;
};
// The 15 tabs in order, "All" first and "Other" last.
[[nodiscard]] const QList<Region> &regionTable();
[[nodiscard]] QStringList regionLabels();
// A keyword of at most three Latin letters matches a whole run of letters of
// the name only ("DE" is in "DE-01", not in "Sweden"); other keywords match
// anywhere. Both sides case-insensitive.
[[nodiscard]] bool keywordMatches(const QString &name, const QString &keyword);
[[nodiscard]] bool regionMatches(const QString &name, const QString &label);
[[nodiscard]] QList<Proxy> filterProxies(const QList<Proxy> &proxies, const QString &label);

// What a test of all nodes covers: the selectable members of every Selector
// group but "GLOBAL", automatic groups left out, each name once.
[[nodiscard]] QList<Proxy> selectableProxies(const QList<Group> &groups);

// The address without its "flag" query parameter, the others in order; an
// address that does not parse is returned unchanged.
[[nodiscard]] QString stripFlag(const QString &url);
[[nodiscard]] bool sameSubscriptionUrl(const QString &stored, const QString &fetched);
