// The preferences guard over real store files: which files open, which are
// moved aside, what is logged and reported, and the fall-backs when the file
// cannot be renamed.

#include "common/prefs_guard.h"
#include "support/temp_home.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::StringLiterals;
using pelko::testing::TempDir;

namespace {

struct Reported {
    QStringList lines;
    QList<std::pair<QString, Json>> events;
};

// Both callbacks write to a local by reference, so the report has to be made before
// reportPrefsGuard returns. The level is checked here, which covers the lines of each row that is
// reported.
Reported report(const PrefsGuardResult &r) {
    Reported out;
    reportPrefsGuard(
        r,
        [&](const QString &line, LogLevel level) {
            EXPECT_EQ(level, LogLevel::warning);
            out.lines.push_back(line);
        },
        [&](const QString &event, const Json &props) {
            out.events.push_back({event, props});
        });
    return out;
}

// Directory order is unspecified, so callers may rely on the first name only when a single match
// is expected.
QStringList quarantined(const TempDir &dir) {
    QStringList names;
    for (const auto &e : std::filesystem::directory_iterator(dir.path())) {
        const QString name = QString::fromStdString(e.path().filename().string());
        if (name.startsWith(u"shared_preferences.json.corrupt-"_s)) names.push_back(name);
    }
    return names;
}

TEST(PrefsGuard, EachKindOfStoreFile) {
    struct Row {
        const char *name;
        std::optional<std::string> content;  // none: no file
        PrefsStoreState state;
        // A backup is expected exactly where the bytes cannot be read as JSON text.
        bool movedAside;
    };
    // Two kinds of bad file are told apart. Empty, null and list contents can be read but hold no
    // object, so they are unusable and stay where they are. Bad UTF-8 and cut-off JSON cannot be
    // read at all, so they are moved aside and the state is repaired.
    const Row rows[] = {
        {"absent", std::nullopt, PrefsStoreState::healthy, false},
        {"empty", std::string(), PrefsStoreState::unusable, false},
        {"null", "null", PrefsStoreState::unusable, false},
        {"a list", "[]", PrefsStoreState::unusable, false},
        {"an object", "{}", PrefsStoreState::healthy, false},
        {"not UTF-8", "{\"config\": \"\xff\xfe\"}", PrefsStoreState::repaired, true},
        {"truncated JSON", "{\"config\": \"{\\\"a\\\"", PrefsStoreState::repaired, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // A new folder for each row keeps one row's quarantined file out of the next row's count.
        TempDir dir;
        const QString path = QString::fromStdString((dir.path() / "shared_preferences.json").string());
        if (r.content) dir.write("shared_preferences.json", *r.content);

        const PrefsGuardResult result = PrefsGuard(path).ensureUsableNow();
        EXPECT_EQ(result.state, r.state);
        const QStringList moved = quarantined(dir);
        const Reported rep = report(result);
        if (r.state == PrefsStoreState::healthy) {
            EXPECT_TRUE(result.detail.isEmpty());
            EXPECT_TRUE(rep.lines.isEmpty());
            EXPECT_TRUE(rep.events.isEmpty());
            // The guard must not create a missing store: the absent row still has no file
            // afterwards, while the object row keeps its own.
            EXPECT_EQ(QFile::exists(path), r.content.has_value());
            continue;
        }
        // These stop the test on a wrong count, since the checks below index the first entry.
        ASSERT_EQ(rep.events.size(), 1);
        ASSERT_EQ(rep.lines.size(), 1);
        EXPECT_EQ(rep.events[0].second["detail"], result.detail.toStdString());
        if (r.movedAside) {
            ASSERT_EQ(moved.size(), 1);
            // The nine digits at the end are hours, minutes, seconds and milliseconds run
            // together, as in 134501123.
            EXPECT_TRUE(QRegularExpression(u"^shared_preferences\\.json\\.corrupt-\\d{4}-\\d{2}-\\d{2}-\\d{9}$"_s)
                            .match(moved[0])
                            .hasMatch())
                << moved[0].toStdString();
            EXPECT_EQ(result.backupPath, QString::fromStdString((dir.path() / moved[0].toStdString()).string()));
            EXPECT_EQ(dir.read(moved[0].toStdString()), *r.content);  // the bytes survive as they were
            EXPECT_FALSE(QFile::exists(path));                        // the store starts empty
            EXPECT_TRUE(QRegularExpression(u"^FormatException: .* at \\d+$"_s).match(result.detail).hasMatch())
                << result.detail.toStdString();
            EXPECT_TRUE(rep.lines[0].startsWith(u"prefs store repaired: "_s));
            EXPECT_TRUE(rep.lines[0].endsWith(u" (backup: "_s + *result.backupPath + u')'));
            EXPECT_EQ(rep.events[0].first, u"prefs_store_repaired"_s);
            EXPECT_EQ(rep.events[0].second["has_backup"], true);
        } else {
            EXPECT_TRUE(moved.isEmpty());
            EXPECT_EQ(dir.read("shared_preferences.json"), *r.content);  // kept untouched
            EXPECT_EQ(rep.lines[0], u"prefs store unusable: "_s + result.detail);
            EXPECT_EQ(rep.events[0].first, u"prefs_store_unusable"_s);
            EXPECT_EQ(rep.events[0].second["has_backup"], false);
        }
    }
}

TEST(PrefsGuard, WhenTheFileCannotBeRenamedACopyIsKeptBeforeItIsDeleted) {
    struct Row {
        const char *name;
        bool copyWorks;
        bool removeWorks;
        PrefsStoreState state;
        bool backup;
    };
    // The fall-backs run in order: copy, then delete. If the copy fails but the delete works, the
    // store is still repaired, only without a backup; if the delete fails too, the damaged file
    // stays and the state is unusable.
    const Row rows[] = {
        {"copy kept", true, true, PrefsStoreState::repaired, true},
        {"nothing can be copied: deleted", false, true, PrefsStoreState::repaired, false},
        {"nothing can be deleted", false, false, PrefsStoreState::unusable, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        const QString path = QString::fromStdString(dir.write("shared_preferences.json", "{broken").string());
        // Start from the real operations and replace only those the row makes fail, so the others
        // still act on the disk.
        PrefsGuard::FileOps ops = PrefsGuard::systemFileOps();
        ops.rename = [](const QString &, const QString &) { return false; };  // the file is locked
        if (!r.copyWorks) ops.copy = [](const QString &, const QString &) { return false; };
        if (!r.removeWorks) ops.remove = [](const QString &) { return false; };

        const PrefsGuardResult result = PrefsGuard(path, ops).ensureUsableNow();
        EXPECT_EQ(result.state, r.state);
        EXPECT_EQ(result.backupPath.has_value(), r.backup);
        if (r.backup) {
            EXPECT_EQ(dir.read(quarantined(dir).value(0).toStdString()), "{broken");
        }
        EXPECT_EQ(QFile::exists(path), !r.removeWorks);
        if (r.state == PrefsStoreState::unusable) {
            EXPECT_TRUE(result.detail.contains(u"; quarantine failed: "_s)) << result.detail.toStdString();
        }
        const Reported rep = report(result);
        // value(0) gives a default pair when nothing was reported, where indexing would read past
        // the end of the list.
        EXPECT_EQ(rep.events.value(0).second["has_backup"], r.backup);
    }
}

// Readable is a wider test than usable: empty bytes, null and a list pass here, yet
// ensureUsableNow calls a store holding them unusable. Failing here is what gets a file moved
// aside.
TEST(PrefsGuard, ReadableBytes) {
    EXPECT_TRUE(PrefsGuard::isStoreReadable(QByteArray()));
    EXPECT_TRUE(PrefsGuard::isStoreReadable("null"));
    EXPECT_TRUE(PrefsGuard::isStoreReadable("[1, 2]"));
    EXPECT_TRUE(PrefsGuard::isStoreReadable("\"text\""));
    EXPECT_FALSE(PrefsGuard::isStoreReadable("   "));           // decodes to blanks: not JSON
    EXPECT_FALSE(PrefsGuard::isStoreReadable("\"\xc3\x28\""));  // a bad UTF-8 sequence inside a text
    EXPECT_FALSE(PrefsGuard::isStoreReadable("{\"a\": 1"));
}

TEST(PrefsGuard, BriefTexts) {
    const QString of160(160, u'x');
    // The prefix "E: " takes three characters, so 157 more make exactly 160, the longest text left
    // whole.
    EXPECT_EQ(PrefsGuard::brief({u"E"_s, of160.left(157), std::nullopt, false}).size(), 160);
    const QString cut = PrefsGuard::brief({u"E"_s, of160.left(158), std::nullopt, false});
    // Here 3 + 158 = 161 is one too many: the text is cut to 160 and the ellipsis brings it back
    // to 161. The size alone would match an uncut text, so the ending is checked as well.
    EXPECT_EQ(cut.size(), 161);
    EXPECT_TRUE(cut.endsWith(u'\u2026'));
    EXPECT_EQ(PrefsGuard::brief({u"FormatException"_s, u"Unexpected end of input"_s, 7, true}),
              u"FormatException: Unexpected end of input at 7"_s);
    EXPECT_EQ(PrefsGuard::brief({u"FormatException"_s, u"bad"_s, std::nullopt, true}), u"FormatException: bad"_s);
}

TEST(PrefsGuard, AFormatErrorNamesTheByteWhereTheTextBreaks) {
    TempDir dir;
    // The text breaks at the "x" of the second line, offset 7 of the file.
    const auto file = dir.write("shared_preferences.json", "{\n\"a\": x}");
    const PrefsStoreError e = PrefsGuard::describeFailure(QString::fromStdString(file.string()));
    EXPECT_TRUE(e.format);
    EXPECT_EQ(e.type, u"FormatException"_s);
    // Offsets count from zero: brace 0, line break 1, the quoted key 2 to 4, colon 5, space 6, x
    // 7. The line break counts like any other byte.
    EXPECT_EQ(e.offset, 7);
    EXPECT_FALSE(e.message.startsWith(u'['));

    // A list parses without error, so this is a failure of type and not of format, and the brief
    // text carries no offset.
    const auto list = dir.write("list.json", "[1, 2]");
    const PrefsStoreError notAStore = PrefsGuard::describeFailure(QString::fromStdString(list.string()));
    EXPECT_FALSE(notAStore.format);
    EXPECT_EQ(PrefsGuard::brief(notAStore), u"TypeError: the store holds a JSON array, not an object"_s);
}

TEST(PrefsGuard, QuarantineName) {
    const QDateTime at(QDate(2024, 5, 1), QTime(13, 45, 1, 123));
    EXPECT_EQ(PrefsGuard::quarantineName(u"/h/shared_preferences.json"_s, at),
              u"/h/shared_preferences.json.corrupt-2024-05-01-134501123"_s);
    // The six digits given replace the three milliseconds instead of following them: 134501 and
    // then 123456, not 134501123 and then 123456.
    EXPECT_EQ(PrefsGuard::quarantineName(u"/h/s.json"_s, at, 123456), u"/h/s.json.corrupt-2024-05-01-134501123456"_s);
}

}  // namespace
