/*
 * Checks a list model whose roles come from a record's field list, and its two ways of taking new
 * rows. Setting rows replaces the content with a reset, but only if something differs; placing
 * rows matches old and new by title and reports moves, insertions, removals and data changes
 * instead. Two small subclasses give the tests public access to these paths. The tests listen to
 * the model's signals, so the point at which a signal is connected decides which updates are
 * counted.
 */
#include "common/record_list_model.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

enum class Shade { light, dark };

// A field type of our own that QML reads as a word.
QVariant roleValue(Shade s) { return s == Shade::dark ? u"dark"_s : u"light"_s; }

// The tests build rows by position, so the order of the members matters to them as well as the
// field list. A key may differ from its member: delay is published as delayMs.
struct Row {
    QString title;
    bool pinned = false;
    std::optional<qint64> delay;
    Shade shade = Shade::light;
    int scratch = 0;  // kept out of the roles

    // clang-format off
#define ROW_FIELDS(F)                                                                       \
    F(title, "title", Required) F(pinned, "pinned", Optional) F(delay, "delayMs", Optional) \
    F(shade, "shade", Optional) F(scratch, "scratch", Unlisted)
    // clang-format on
    PELKO_RECORD(Row, ROW_FIELDS)
#undef ROW_FIELDS
};

class RowModel final : public RecordListModel<Row> {
public:
    using RecordListModel::setRows;
};

}  // namespace

TEST(RecordListModel, EachListedFieldIsARoleNamedByItsKeyInListOrder) {
    RowModel model;
    // The two rows differ in each field, so a value taken from the wrong row cannot pass
    // unnoticed.
    model.setRows({Row{u"A"_s, true, 120, Shade::dark, 7}, Row{u"B"_s, false, std::nullopt, Shade::light, 0}});

    const QHash<int, QByteArray> names = model.roleNames();
    struct Case {
        const char *key;
        QVariant first;
        QVariant second;
    };
    // The order must follow the field list, since the loop below derives each role number from the
    // position. An empty delay is expected as an invalid QVariant, not as 0.
    const Case cases[] = {
        {.key = "title", .first = u"A"_s, .second = u"B"_s},
        {.key = "pinned", .first = true, .second = false},
        {.key = "delayMs", .first = QVariant::fromValue(qint64(120)), .second = QVariant()},
        {.key = "shade", .first = u"dark"_s, .second = u"light"_s},
    };
    ASSERT_EQ(names.size(), qsizetype(std::size(cases))) << "the unlisted field has no role";
    // Roles count up from one above Qt::UserRole: title is +1, shade is +4. After the loop the
    // variable stands at +5, which the check past the last role relies on.
    int role = Qt::UserRole + 1;
    for (const Case &c : cases) {
        EXPECT_EQ(names.value(role), QByteArray(c.key)) << role;
        EXPECT_EQ(RowModel::roleOf(c.key), role) << c.key;
        EXPECT_EQ(model.data(model.index(0), role), c.first) << c.key;
        EXPECT_EQ(model.data(model.index(1), role), c.second) << c.key;
        ++role;
    }
    EXPECT_EQ(RowModel::roleOf("scratch"), -1);
    EXPECT_FALSE(model.data(model.index(0), role).isValid()) << "past the last role";
    EXPECT_FALSE(model.data(model.index(2), Qt::UserRole + 1).isValid()) << "past the last row";
}

TEST(RecordListModel, NewRowsResetTheModelOnlyWhenTheyDiffer) {
    RowModel model;
    int resets = 0;
    // Connected before the first rows are set, so that first fill is the one reset counted after
    // two identical calls.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    const QList<Row> rows{Row{u"A"_s, false, 1, Shade::light, 0}};
    model.setRows(rows);
    model.setRows(rows);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 1);

    // Writing to the copy detaches it, so the original list stays as it was.
    QList<Row> changed = rows;
    changed[0].delay = 2;
    model.setRows(changed);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(model.row(0).delay, 2);
}

namespace {

// Two rows are the same row when their titles match, whatever their other fields hold. The tests
// keep titles distinct within a list, so each match is unambiguous.
class PlacedModel final : public RecordListModel<Row> {
public:
    void place(QList<Row> next) {
        placeRows(std::move(next), [](const Row &a, const Row &b) { return a.title == b.title; });
    }
};

// Makes one row per character, "AB" giving rows A and B. The other fields are alike, so only title
// and position tell the rows apart.
QList<Row> rowsTitled(const QString &titles) {
    QList<Row> out;
    for (const QChar c : titles) out.push_back(Row{QString(c), false, std::nullopt, Shade::light, 0});
    return out;
}

}  // namespace

// Rows placed in place keep their identity: a persistent index on a row that
// stays follows it to its new place (the view keeps its delegate and focus),
// and the model is never reset.
TEST(RecordListModel, PlacedRowsMoveInsteadOfBeingMadeAnew) {
    struct Case {
        const char *name;
        QString before;
        QString after;
    };
    // From ABC to XCAY, B leaves, X and Y arrive, and C and A change their order, which mixes the
    // kinds of change in one update.
    const Case cases[] = {
        {.name = "reversed", .before = u"ABCD"_s, .after = u"DCBA"_s},
        {.name = "one moved down", .before = u"ABCD"_s, .after = u"BCAD"_s},
        {.name = "comes and goes", .before = u"ABC"_s, .after = u"XCAY"_s},
        {.name = "all new", .before = u"AB"_s, .after = u"XY"_s},
        {.name = "from none", .before = u""_s, .after = u"AB"_s},
        {.name = "to none", .before = u"AB"_s, .after = u""_s},
        {.name = "tail cut", .before = u"ABCD"_s, .after = u"AB"_s},
    };
    for (const Case &c : cases) {
        PlacedModel model;
        // The first fill happens before the signal is connected, so only the second placement can
        // add to the count.
        model.place(rowsTitled(c.before));
        int resets = 0;
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        QList<QPersistentModelIndex> kept;
        for (int i = 0; i < model.rowCount(); ++i) kept.push_back(QPersistentModelIndex(model.index(i)));

        model.place(rowsTitled(c.after));

        EXPECT_EQ(resets, 0) << c.name;
        EXPECT_EQ(model.rows(), rowsTitled(c.after)) << c.name;
        // Index i was taken on the row at position i of the old list, so its title is looked up
        // there. When ABCD becomes BCAD, the index made on A must now report row 2.
        for (int i = 0; i < kept.size(); ++i) {
            const QString title = c.before.at(i);
            if (c.after.contains(title)) {
                // An invalid index reports row -1, so the test has to stop before that is used to
                // fetch a row.
                ASSERT_TRUE(kept[i].isValid()) << c.name << " " << title.toStdString();
                EXPECT_EQ(model.row(kept[i].row()).title, title) << c.name;
            } else {
                EXPECT_FALSE(kept[i].isValid()) << c.name << " " << title.toStdString() << " left";
            }
        }
    }
}

TEST(RecordListModel, APlacedRowThatStaysButChangedTellsTheViewItsDataChanged) {
    PlacedModel model;
    model.place(rowsTitled(u"AB"_s));
    QList<int> changedRows;
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged,
        [&changedRows](const QModelIndex &from, const QModelIndex &) { changedRows.push_back(from.row()); });
    QList<Row> next = rowsTitled(u"BA"_s);
    next[1].pinned = true;  // A, now second

    model.place(next);

    // A both moved and changed, so the signal must carry its new row 1, not its old row 0. B only
    // moved and must not be reported.
    EXPECT_EQ(changedRows, QList<int>{1});
    EXPECT_TRUE(model.row(1).pinned);
}
