// The list input page's entries: reorder convention, uniqueness, selection,
// delete and reset, over a model checked by QAbstractItemModelTester.
#include "widgets/list_input_model.h"
#include "widgets/list_reorder.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A list from plain ASCII texts, to keep the tables short.
QStringList L(std::initializer_list<const char *> texts) {
    QStringList out;
    for (const char *t : texts) out.append(QString::fromUtf8(t));
    return out;
}

// The baseline of most cases; the texts double as keys, since the model selects and edits entries
// by text.
const QStringList kThree{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};

// The target index is a gap counted while the dragged entry is still in the list, so a move down
// ends one place earlier: from 0 to 2 the entry leaves index 0 and lands on index 1, giving 2, 1,
// 3.
TEST(ListReorderTest, NewIndexCountsTheDraggedEntryInPlace) {
    struct Case {
        const char *name;
        int from, to;
        QStringList expected;
    };
    // With three entries the gaps run from 0 to 3, so 4 and -1 leave the list as it was. Gaps 1
    // and 2 both touch entry 1 and change nothing.
    const Case cases[] = {
        {"first onto the last position", 0, 3, L({"2", "3", "1"})},
        {"first below the second", 0, 2, L({"2", "1", "3"})},
        {"last to the top", 2, 0, L({"3", "1", "2"})},
        {"middle to the top", 1, 0, L({"2", "1", "3"})},
        {"dropped on its own place", 1, 1, kThree},
        {"dropped just below itself", 1, 2, kThree},
        {"index past the end", 0, 4, kThree},
        {"negative index", -1, 0, kThree},
    };
    for (const auto &c : cases) EXPECT_EQ(reorderEntries(kThree, c.from, c.to), c.expected) << c.name;
}

class ListInputModelTest : public ::testing::Test {
protected:
    ListInputModel model;
    // Declared after the model, so it is built on a living model and destroyed before it. In Fatal
    // mode an inconsistent signal or index ends the test program at once.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    // Setting the items also sets the state that changed() and reset() compare with, so each test
    // begins unchanged.
    void SetUp() override { model.setItems(kThree); }
};

TEST_F(ListInputModelTest, OpensWithoutChangesAndKeepsFirstOfEqualTexts) {
    EXPECT_FALSE(model.changed());
    // The second "a" is dropped while the baseline is set, which is why the shorter list still
    // counts as unchanged.
    model.setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")});
    EXPECT_EQ(model.items(), (L({"a", "b"})));
    EXPECT_FALSE(model.changed());
}

TEST_F(ListInputModelTest, UniquenessIsExact) {
    // The second argument is the text being edited, empty for a new entry; only that text may be
    // reused.
    EXPECT_FALSE(model.isAvailable(QStringLiteral("2"), QString()));            // adding an existing text
    EXPECT_TRUE(model.isAvailable(QStringLiteral("2"), QStringLiteral("2")));   // saved unchanged
    EXPECT_FALSE(model.isAvailable(QStringLiteral("3"), QStringLiteral("2")));  // onto another entry
    // Texts are compared without trimming, so a leading space makes a different entry.
    EXPECT_TRUE(model.isAvailable(QStringLiteral(" 2"), QString()));
    // A refused add or edit returns false and leaves the list alone.
    EXPECT_FALSE(model.addOrEdit(QString(), QStringLiteral("2"), true));
    EXPECT_FALSE(model.addOrEdit(QStringLiteral("2"), QStringLiteral("3"), false));
    EXPECT_EQ(model.items(), kThree);
}

TEST_F(ListInputModelTest, AddAppendsAndEditReplacesInPlace) {
    EXPECT_TRUE(model.addOrEdit(QString(), QStringLiteral("4"), true));
    EXPECT_TRUE(model.addOrEdit(QStringLiteral("2"), QStringLiteral("two"), false));
    EXPECT_EQ(model.items(), (L({"1", "two", "3", "4"})));
    EXPECT_TRUE(model.changed());
    // Saved unchanged: accepted, nothing differs.
    model.setItems(kThree);
    EXPECT_TRUE(model.addOrEdit(QStringLiteral("2"), QStringLiteral("2"), false));
    EXPECT_EQ(model.items(), kThree);
    EXPECT_FALSE(model.changed());
}

TEST_F(ListInputModelTest, SelectAllTogglesAndDeleteKeepsOrder) {
    model.toggleSelected(QStringLiteral("2"));
    EXPECT_TRUE(model.selecting());
    model.selectAll();
    EXPECT_EQ(model.selectedCount(), 3);
    // With everything selected the same call clears the selection.
    model.selectAll();
    EXPECT_FALSE(model.selecting());

    model.toggleSelected(QStringLiteral("1"));
    model.toggleSelected(QStringLiteral("3"));
    model.deleteSelected();
    EXPECT_EQ(model.items(), (L({"2"})));
    EXPECT_FALSE(model.selecting());
}

TEST_F(ListInputModelTest, DeletingEverythingThenResetRestores) {
    model.selectAll();
    model.deleteSelected();
    EXPECT_EQ(model.count(), 0);
    EXPECT_TRUE(model.changed());
    // Reset brings back the items last given to setItems, even when the list is empty.
    model.reset();
    EXPECT_EQ(model.items(), kThree);
    EXPECT_FALSE(model.changed());
}

TEST_F(ListInputModelTest, ReorderAndBackAgainIsNoChange) {
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    model.reorder(0, 3);
    EXPECT_EQ(model.items(), (L({"2", "3", "1"})));
    EXPECT_EQ(moved.count(), 1);
    EXPECT_TRUE(model.changed());
    // The entry now sits at index 2, so gap 0 puts it back on top; changed() compares contents and
    // does not remember that moves took place.
    model.reorder(2, 0);
    EXPECT_EQ(model.items(), kThree);
    EXPECT_FALSE(model.changed());
    // Gap 2 lies just below entry 1, so no rowsMoved is sent and the count stays at the two real
    // moves.
    model.reorder(1, 2);  // no move
    EXPECT_EQ(moved.count(), 2);
}

TEST_F(ListInputModelTest, SelectedRoleFollowsTheSelection) {
    const QModelIndex second = model.index(1);
    EXPECT_FALSE(model.data(second, ListInputModel::SelectedRole).toBool());
    model.toggleSelected(QStringLiteral("2"));
    EXPECT_TRUE(model.data(second, ListInputModel::SelectedRole).toBool());
    // An edited selected entry stays selected under its new text.
    EXPECT_TRUE(model.addOrEdit(QStringLiteral("2"), QStringLiteral("b"), false));
    EXPECT_TRUE(model.isSelected(QStringLiteral("b")));
    EXPECT_FALSE(model.isSelected(QStringLiteral("2")));
}

}  // namespace
