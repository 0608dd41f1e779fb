/*
 * Works out, from group lists passed in, what the dashboard and the node page show. currentNode()
 * picks the main group, finds its selection and, for an automatic group, resolves the real node
 * through the engine's report or lowestDelayNode(). The region functions all rest on
 * regionTable(): regionMatches() looks a label up there and tests its keywords with
 * keywordMatches(). Nothing is kept between calls except constant tables, so the same input gives
 * the same answer.
 */
#include "views/dashboard/selector/node_selection.h"

#include "models/locked_node.h"

#include <QSet>
#include <algorithm>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
const QString &globalName() {
    static const QString name = u"GLOBAL"_s;
    return name;
}
}  // namespace

std::optional<Group> mainGroupOf(const QList<Group> &groups) {
    for (const auto &g : groups) {
        if (g.type == GroupType::Selector && g.name != globalName()) return g;
    }
    return std::nullopt;
}

std::optional<Group> groupNamed(const QList<Group> &groups, const QString &name) {
    for (const auto &g : groups) {
        if (g.name == name) return g;
    }
    return std::nullopt;
}

// Calls delayOf once for each selectable member, even after a good one is found; a caller can thus
// learn which delays the answer depends on. Missing delays and those below 1 are passed over. With
// A at 120, B at 80, C at 80 and D at -1 the answer is B, because the strict comparison keeps the
// earlier of equals. No usable delay gives nullopt.
std::optional<QString> lowestDelayNode(const Group &group, const QList<Group> &allGroups, const DelayOf &delayOf) {
    const QStringList logical = logicalNodeGroupNames(allGroups);
    std::optional<QString> best;
    qint64 bestDelay = 0;
    for (const auto &member : group.all) {
        if (member.type == u"URLTest"_s || !isUserSelectableProxy(member, logical)) continue;
        const std::optional<qint64> delay = delayOf ? delayOf(member.name) : std::nullopt;
        if (!delay || *delay < 1) continue;
        if (!best || *delay < bestDelay) {
            best = member.name;
            bestDelay = *delay;
        }
    }
    return best;
}

CurrentNode currentNode(const QList<Group> &shown, const QList<Group> &engineGroups,
                        const QMap<QString, QString> &selectedMap, const QString &autoSelectText,
                        const DelayOf &delayOf) {
    std::optional<Group> main = mainGroupOf(shown);
    // A list without a main group, such as one holding just "GLOBAL", falls back to its first
    // group.
    if (!main && !shown.isEmpty()) main = shown.first();
    if (!main) return {};
    QString selected = selectedMap.value(main->name);
    // contains() rather than an empty check: an entry stored as an empty string counts as a choice
    // and stays empty, while a missing entry takes the engine's present selection.
    if (!selectedMap.contains(main->name)) {
        const auto live = groupNamed(engineGroups, main->name);
        selected = live && live->now ? *live->now : QString();
    }
    QStringList memberNames;
    for (const auto &m : main->all) memberNames.append(m.name);
    // Looks for the case where the selection is itself an automatic group inside the main group.
    // An ordinary node matches no pass and falls through to the plain result below.
    for (const auto &g : shown) {
        if (g.type != GroupType::URLTest || !memberNames.contains(g.name) || g.name != selected) continue;
        CurrentNode out;
        out.isAuto = true;
        const auto live = groupNamed(engineGroups, g.name);
        QString resolved = live && live->now ? *live->now : QString();
        // The engine's own pick wins; delays are consulted when it reports none. With members HK
        // at 80 and JP at 120 the node is HK, the text is autoSelectText followed by " · HK", and
        // the delay button tests HK. If no delay is usable either, the text is autoSelectText
        // alone and the test goes to the group's own name.
        if (resolved.isEmpty()) resolved = lowestDelayNode(live.value_or(g), engineGroups, delayOf).value_or(QString());
        out.resolved = resolved;
        out.text = resolved.isEmpty() ? autoSelectText : autoSelectText + u" · "_s + resolved;
        out.testTarget = resolved.isEmpty() ? g.name : resolved;
        return out;
    }
    return CurrentNode{selected, selected, false, QString()};
}

// The order of the tests is the priority. Running provisioning hides everything else, its outcome
// comes next, and groups that are present win over a fetch still running or failed, since both of
// those cases require an empty list.
SelectorCard selectorCard(const SelectorInputs &in) {
    if (in.guestProvisioning) return SelectorCard::provisioning;
    // A warm-up that ended in an error recorded no outcome: it is no "ready",
    // the card goes on to its normal states.
    if (in.provisioningDone && in.provisionOutcome)
        return *in.provisionOutcome ? SelectorCard::provisionReady : SelectorCard::provisionSlow;
    if (in.groupsEmpty && in.bootstrapFetching) return SelectorCard::fetching;
    if (in.groupsEmpty && in.bootstrapFailed) return SelectorCard::fetchFailed;
    if (!in.groupsEmpty) return SelectorCard::currentNode;
    return SelectorCard::noNodes;
}

const QList<Region> &regionTable() {
    // "All" and "Other" have no keywords because regionMatches() handles them by label, so those
    // two labels must stay as spelled there. A keyword added to a region also takes the names it
    // matches out of "Other".
    static const QList<Region> table{
        {u"All"_s, {}},
        {u"Germany"_s, {u"DE"_s, u"Germany"_s, u"Frankfurt"_s, u"德国"_s, u"德國"_s}},
        {u"Netherlands"_s, {u"NL"_s, u"Netherlands"_s, u"Amsterdam"_s, u"荷兰"_s, u"荷蘭"_s}},
        {u"UK"_s, {u"UK"_s, u"GB"_s, u"London"_s, u"United Kingdom"_s, u"英国"_s, u"英國"_s}},
        {u"Spain"_s, {u"ES"_s, u"Spain"_s, u"Madrid"_s, u"西班牙"_s}},
        {u"France"_s, {u"France"_s, u"Paris"_s, u"法国"_s, u"法國"_s}},
        {u"Sweden"_s, {u"SE"_s, u"Sweden"_s, u"Stockholm"_s, u"瑞典"_s}},
        {u"Smart"_s, {u"SMART"_s, u"Turbo"_s, u"智能"_s}},
        {u"United States"_s, {u"US"_s, u"USA"_s, u"United States"_s, u"美国"_s, u"美國"_s}},
        {u"Taiwan"_s, {u"TW"_s, u"Taiwan"_s, u"台湾"_s, u"臺灣"_s}},
        {u"Hong Kong"_s, {u"HK"_s, u"Hong Kong"_s, u"HongKong"_s, u"香港"_s}},
        {u"Japan"_s, {u"JP"_s, u"Japan"_s, u"日本"_s}},
        {u"Singapore"_s, {u"SG"_s, u"Singapore"_s, u"新加坡"_s, u"狮城"_s}},
        {u"Korea"_s, {u"KR"_s, u"Korea"_s, u"韩国"_s, u"韓國"_s}},
        {u"Other"_s, {}},
    };
    return table;
}

QStringList regionLabels() {
    QStringList out;
    for (const auto &r : regionTable()) out.append(r.label);
    return out;
}

namespace {

bool isLatinLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// An empty keyword is not short Latin, so keywordMatches() searches for it as a plain substring,
// which every name contains.
bool isShortLatin(const QString &keyword) {
    if (keyword.isEmpty() || keyword.size() > 3) return false;
    return std::all_of(keyword.begin(), keyword.end(), isLatinLetter);
}

// Whether `keyword` stands in `name` with no Latin letter right before or
// after it.
bool containsAsToken(const QString &name, const QString &keyword) {
    // Goes on after a rejected hit, since a later one may stand free. For "DE" in "Sweden DE" the
    // hit at 3 follows a letter and is refused; the search resumes at 4, finds 7, after a space
    // and at the end of the name, and accepts it. Digits, hyphens and Chinese characters count as
    // open edges.
    qsizetype from = 0;
    while (true) {
        const qsizetype at = name.indexOf(keyword, from, Qt::CaseInsensitive);
        if (at < 0) return false;
        const qsizetype end = at + keyword.size();
        const bool openBefore = at == 0 || !isLatinLetter(name.at(at - 1));
        const bool openAfter = end >= name.size() || !isLatinLetter(name.at(end));
        if (openBefore && openAfter) return true;
        from = at + 1;
    }
}

}  // namespace

bool keywordMatches(const QString &name, const QString &keyword) {
    if (isShortLatin(keyword)) return containsAsToken(name, keyword);
    return name.toLower().contains(keyword.toLower());
}

bool regionMatches(const QString &name, const QString &label) {
    if (label == u"All"_s) return true;
    const auto &table = regionTable();
    // "Other" is the complement of all regions: one matching keyword anywhere in the table rules
    // the name out. A name may still match several regions, as "Smart Japan" does.
    if (label == u"Other"_s) {
        for (const auto &r : table) {
            for (const auto &k : r.keywords) {
                if (keywordMatches(name, k)) return false;
            }
        }
        return true;
    }
    for (const auto &r : table) {
        if (r.label != label) continue;
        return std::any_of(r.keywords.begin(), r.keywords.end(),
                           [&name](const QString &k) { return keywordMatches(name, k); });
    }
    return false;
}

QList<Proxy> filterProxies(const QList<Proxy> &proxies, const QString &label) {
    if (label == u"All"_s) return proxies;
    QList<Proxy> out;
    for (const auto &p : proxies) {
        if (regionMatches(p.name, label)) out.append(p);
    }
    return out;
}

QList<Proxy> selectableProxies(const QList<Group> &groups) {
    const QStringList logical = logicalNodeGroupNames(groups);
    QList<Proxy> out;
    QSet<QString> taken;
    for (const auto &g : groups) {
        if (g.type != GroupType::Selector || g.name == globalName()) continue;
        for (const auto &m : g.all) {
            // Names are remembered across groups, so a node listed in two groups keeps the place
            // and data of its first appearance.
            if (m.type == u"URLTest"_s || !isUserSelectableProxy(m, logical) || taken.contains(m.name)) continue;
            taken.insert(m.name);
            out.append(m);
        }
    }
    return out;
}

QString stripFlag(const QString &url) {
    QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) return url;
    // Even without a query the address is written out again in encoded form, so that both sides of
    // a comparison have gone through the same formatting.
    if (!parsed.hasQuery()) return parsed.toString(QUrl::FullyEncoded);
    const QUrlQuery query(parsed);
    QUrlQuery kept;
    // Items are read and put back in encoded form, so escaped characters in the values survive the
    // round trip. The query "token=a&flag=b&x=1" becomes "token=a&x=1". The key is compared with
    // case, so "Flag" is kept.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyEncoded)) {
        if (key != u"flag"_s) kept.addQueryItem(key, value);
    }
    // A null query removes the "?" too.
    if (kept.isEmpty()) parsed.setQuery(QString());
    else parsed.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return parsed.toString(QUrl::FullyEncoded);
}

bool sameSubscriptionUrl(const QString &stored, const QString &fetched) {
    return stored == fetched || stripFlag(stored) == stripFlag(fetched);
}
