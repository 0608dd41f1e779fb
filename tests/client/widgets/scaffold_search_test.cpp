#include "widgets/scaffold_search.h"

#include <QJSEngine>

#include <gtest/gtest.h>

// Inside the namespace rather than a using-directive, which would reach the
// files batched after this one.
namespace scaffold_search {
namespace {

// Every event in every state: where it leads, whether the field empties and
// what the page's onSearch hears.
TEST(ScaffoldSearchTest, Transitions) {
    const State unavailable{Mode::unavailable, false};
    const State idle{Mode::idle, false};
    const State empty{Mode::searching, false};
    const State typed{Mode::searching, true};
    const auto none = std::optional<QString>();
    struct Row {
        const char *name;
        State from;
        Event event;
        const char *text;
        Step expected;
    };
    const Row rows[] = {
        {"search button enters", idle, Event::enter, "", {empty, false, none}},
        {"no search state: never enters", unavailable, Event::enter, "", {unavailable, false, none}},
        {"entering twice changes nothing", typed, Event::enter, "", {typed, false, none}},
        {"typing reports each edit", empty, Event::edit, "a", {typed, false, QStringLiteral("a")}},
        {"erasing reports the empty text", typed, Event::edit, "", {empty, false, QString()}},
        {"edits outside search mode are dropped", idle, Event::edit, "a", {idle, false, none}},
        {"close empties a field with text, stays", typed, Event::close, "", {empty, true, QString()}},
        {"close on an empty field leaves, silently", empty, Event::close, "", {idle, false, none}},
        {"close outside search mode does nothing", idle, Event::close, "", {idle, false, none}},
        {"exit empties, reports and leaves", typed, Event::exit, "", {idle, true, QString()}},
        {"exit outside search mode does nothing", idle, Event::exit, "", {idle, false, none}},
        {"exit without a search state does nothing", unavailable, Event::exit, "", {unavailable, false, none}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(step(row.from, row.event, QString::fromUtf8(row.text)), row.expected) << row.name;
}

class ScaffoldSearchObjectTest : public ::testing::Test {
protected:
    QJSEngine engine;
    QJSValue heard = engine.newArray();
    QJSValue onSearch =
        engine.evaluate(QStringLiteral("(function (list) { return function (t) { list.push(t) } })")).call({heard});

    QJSValue searchState(bool autoAdd, const QJSValue &query = QJSValue()) {
        QJSValue s = engine.newObject();
        s.setProperty(QStringLiteral("onSearch"), onSearch);
        s.setProperty(QStringLiteral("autoAddSearch"), autoAdd);
        s.setProperty(QStringLiteral("query"), query);
        return s;
    }
    QStringList heardList() const { return heard.toVariant().toStringList(); }
};

// The page hears its searches through its own callback; the pop guard leaves
// search mode first.
TEST_F(ScaffoldSearchObjectTest, ReportsThroughOnSearchAndGuardsThePop) {
    ScaffoldSearch search;
    search.setSearchState(searchState(true));
    EXPECT_TRUE(search.showsSearchButton());
    search.enter();
    EXPECT_TRUE(search.searching());
    EXPECT_FALSE(search.showsSearchButton());
    search.edit(QStringLiteral("tcp"));
    EXPECT_EQ(search.text(), QStringLiteral("tcp"));
    EXPECT_FALSE(search.tryPop());
    EXPECT_FALSE(search.searching());
    EXPECT_EQ(search.text(), QString());
    EXPECT_EQ(heardList(), (QStringList{QStringLiteral("tcp"), QString()}));
    EXPECT_TRUE(search.tryPop());
}

// A freshly built but equal search state changes nothing; a different one
// replaces the mode; without autoAddSearch there is no button; a ready app
// bar switches search off altogether.
TEST_F(ScaffoldSearchObjectTest, ParameterChanges) {
    ScaffoldSearch search;
    search.setSearchState(searchState(true));
    search.enter();
    search.edit(QStringLiteral("a"));
    search.setSearchState(searchState(true));  // equal: same callback, flag and query
    EXPECT_TRUE(search.searching());
    EXPECT_EQ(search.text(), QStringLiteral("a"));

    search.setSearchState(searchState(false));  // another flag: search mode goes
    EXPECT_FALSE(search.searching());
    EXPECT_FALSE(search.showsSearchButton());
    EXPECT_EQ(search.text(), QString());

    search.setSearchState(searchState(true, QJSValue(QString())));  // a query: searching
    EXPECT_TRUE(search.searching());

    search.setEnabled(false);
    EXPECT_FALSE(search.searching());
    EXPECT_FALSE(search.showsSearchButton());
    search.enter();
    EXPECT_FALSE(search.searching());
    EXPECT_EQ(heardList(), (QStringList{QStringLiteral("a")}));
}

}  // namespace
}  // namespace scaffold_search
