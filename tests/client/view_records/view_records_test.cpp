/*
 * Pins down the value behaviour of the client's view records: which navigation entries a layout
 * shows, and when two records count as equal. The navigation tests build items through a small
 * helper and reduce the results to labels, so a failure shows order and membership at once. The
 * other tests compare records built separately from equal parts, then change one part to prove
 * that it counts. Where a record carries a callback, equality follows the operation object and not
 * what the callback does.
 */
#include "models/common/dialog_records.h"
#include "models/state/message_state.h"
#include "models/state/navigation_state.h"
#include "models/state/network_detection_state.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Fields not set here keep their defaults, so two calls with the same arguments give items that
// compare equal.
NavigationItem item(PageLabel label, QList<NavigationItemMode> modes) {
    NavigationItem i;
    i.icon = u"icon"_s;
    i.label = label;
    i.builder = u"Page.qml"_s;
    i.modes = std::move(modes);
    return i;
}

// Keeps order and duplicates, so the comparisons below check the sequence as well as the
// membership.
QList<PageLabel> labels(const QList<NavigationItem> &items) {
    QList<PageLabel> out;
    for (const auto &i : items) out.append(i.label);
    return out;
}

using M = NavigationItemMode;

}  // namespace

TEST(Navigation, EntriesPerLayout) {
    const QList<NavigationItem> all = {
        item(PageLabel::dashboard, {M::mobile, M::desktop}),
        item(PageLabel::proxies, {M::mobile, M::desktop}),
        item(PageLabel::logs, {M::desktop, M::more}),
        item(PageLabel::resources, {M::more}),
        item(PageLabel::tools, {M::mobile}),
    };
    // The width limit is inclusive on the mobile side: 601 picks the entries with the desktop
    // mode, 600 those with the mobile mode. Resources carries only the more mode, so it is in
    // neither list.
    EXPECT_EQ(labels(NavigationStateExt::currentItems(all, 601)),
              (QList<PageLabel>{PageLabel::dashboard, PageLabel::proxies, PageLabel::logs}));
    EXPECT_EQ(labels(NavigationStateExt::currentItems(all, 600)),
              (QList<PageLabel>{PageLabel::dashboard, PageLabel::proxies, PageLabel::tools}));
    // An entry with the more mode is listed here only if the layout does not already show it: logs
    // has desktop and more, so it appears for mobile and drops out for desktop.
    EXPECT_EQ(labels(NavigationStateExt::moreTools(all, ViewMode::mobile).navigationItems),
              (QList<PageLabel>{PageLabel::logs, PageLabel::resources}));
    EXPECT_EQ(labels(NavigationStateExt::moreTools(all, ViewMode::desktop).navigationItems),
              (QList<PageLabel>{PageLabel::resources}));

    const QList<NavigationItem> twice = {item(PageLabel::logs, {}), item(PageLabel::proxies, {}),
                                         item(PageLabel::logs, {})};
    // With a duplicated label the last position wins, 2 and not 0.
    EXPECT_EQ(NavigationStateExt::currentIndex(twice, PageLabel::logs), 2);
    // A label that is absent also gives 0, so the result alone does not tell "first" from "not
    // found".
    EXPECT_EQ(NavigationStateExt::currentIndex(twice, PageLabel::settings), 0);
}

TEST(Navigation, RecordsCompareByContent) {
    const QList<NavigationItem> a = {item(PageLabel::dashboard, {M::mobile})};
    const QList<NavigationItem> b = {item(PageLabel::dashboard, {M::mobile})};  // another list, equal items
    EXPECT_EQ(NavigationItemsState{a}, NavigationItemsState{b});
    // Equal records must hash alike, or lookups in hashed containers would miss them.
    EXPECT_EQ(qHash(NavigationItemsState{a}), qHash(NavigationItemsState{b}));
    NavigationItem kept = item(PageLabel::dashboard, {M::mobile});
    kept.keep = false;
    EXPECT_NE(NavigationItemsState{a}, NavigationItemsState{{kept}});
}

TEST(Messages, IdentityOfMessagesAndOperations) {
    const CommonMessage one = CommonMessage::create(u"Saved"_s);
    const CommonMessage two = CommonMessage::create(u"Saved"_s);
    EXPECT_NE(one, two);  // fresh ids
    EXPECT_EQ(one.duration, std::chrono::milliseconds(3000));
    EXPECT_EQ(one.id.size(), 36);
    EXPECT_EQ(one.text, u"Saved"_s);
    EXPECT_FALSE(one.actionState.has_value());

    QStringList seen;
    const AppBarSearchState closed{Closure<void(const QString &)>([&](const QString &q) { seen.append(q); }), true,
                                   std::nullopt};
    const AppBarSearchState open = closed.opened();
    EXPECT_NE(open, closed);  // an empty query is not none
    // The query is optional, so this passes only if it holds a string; an unset one would not
    // equal QString().
    EXPECT_EQ(open.query, QString());
    EXPECT_EQ(open.closed(), closed);  // the same operation object
    open.onSearch(u"abc"_s);
    EXPECT_EQ(seen, QStringList{u"abc"_s});

    // A new operation, even one that does the same, is another value.
    const AppBarSearchState other{Closure<void(const QString &)>([&](const QString &q) { seen.append(q); }), true,
                                  std::nullopt};
    EXPECT_NE(other, closed);
    EXPECT_NE(AppBarState{closed}, AppBarState{std::nullopt});

    // The validator returns the error text, or nullopt when the value is accepted; a missing value
    // and an empty one are refused alike.
    const Field f{u"Name"_s, u""_s, Field::Validator([](const std::optional<QString> &v) -> std::optional<QString> {
                      if (!v || v->isEmpty()) return u"Name cannot be empty"_s;
                      return std::nullopt;
                  })};
    EXPECT_EQ(f.validator(std::optional<QString>()), u"Name cannot be empty"_s);
    EXPECT_EQ(f.validator(std::optional<QString>(u"x"_s)), std::nullopt);
    EXPECT_EQ(f, Field(f));
}

TEST(NetworkDetection, Equality) {
    const NetworkDetectionState loading;
    EXPECT_TRUE(loading.isLoading);
    const NetworkDetectionState done{false, IpInfo{u"1.2.3.4"_s, u"DE"_s}};
    EXPECT_EQ(done, (NetworkDetectionState{false, IpInfo{u"1.2.3.4"_s, u"DE"_s}}));
    // Only the second IpInfo string differs, so equality has to look inside the nested record.
    EXPECT_NE(done, (NetworkDetectionState{false, IpInfo{u"1.2.3.4"_s, u"FR"_s}}));
    EXPECT_EQ(qHash(done), qHash(NetworkDetectionState{false, IpInfo{u"1.2.3.4"_s, u"DE"_s}}));
}
