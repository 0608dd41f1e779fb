// The providers sheet: its sections and the line under each provider, and
// its actions against a stand-in engine: update-all keeps every provider's
// outcome when one of them throws, and an uploaded file is written only
// inside the providers folder and replaces the old file only once the engine
// accepted it.

#include "common/future_ext.h"
#include "common/date_time_ext.h"
#include "support/english_age_texts.h"
#include "views/proxies/provider_actions.h"
#include "views/proxies/provider_rows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Stands in for the engine behind the port. Replies are set before the call, and the lists and the
// counter record what the code under test asked for, so a test can also check that a step did not
// happen.
class FakeEngine : public ProviderActionsPort {
public:
    QMap<QString, QString> updateReplies;  // name → message; none: success
    QString throwing;                      // the provider whose update throws
    QString slow;                          // the provider whose update finishes last
    // Given back by every side load. Left unset, the upload goes through; the rejected row sets it
    // and expects the same text in the error.
    QString sideLoadReply;
    // Each entry joins name and data with a colon, so one comparison checks both arguments and the
    // number of calls.
    QStringList sideLoaded;
    QStringList readBacks;
    int refreshes = 0;

    // The provider is taken by value because the coroutine can suspend: its own copy is still
    // there after the sleep. An exception thrown here is kept in the task and comes out where the
    // task is awaited, not at the call.
    QCoro::Task<QString> updateProvider(ExternalProvider provider) override {
        // Only this provider suspends. The others run to their end without waiting, so the slow
        // one finishes last even when it was started first.
        if (provider.name == slow) co_await sleepFor(30ms);
        if (provider.name == throwing) throw std::runtime_error("engine went away");
        co_return updateReplies.value(provider.name);
    }
    QCoro::Task<QString> sideLoad(QString name, QString data) override {
        sideLoaded.push_back(name + u':' + data);
        co_return sideLoadReply;
    }
    QCoro::Task<> readBack(QString name) override {
        readBacks.push_back(name);
        co_return;
    }
    void refreshGroups() override { ++refreshes; }
};

ExternalProvider provider(const QString &name, std::optional<QString> path = std::nullopt) {
    ExternalProvider p;
    p.name = name;
    p.type = u"Proxy"_s;
    p.vehicleType = u"HTTP"_s;
    p.path = std::move(path);
    return p;
}

// A file that cannot be opened gives a marker text, so a failed comparison shows it apart from a
// file that is merely empty.
QString readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : u"<missing>"_s;
}

// Creates the parent folders first, since opening a file for writing does not. A failed assertion
// leaves only this helper, not the test that called it; the file is closed on return, so the bytes
// can be read back at once.
void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ProviderRows, SectionsAndUpdateLines) {
    auto made = [](const QString &name, const QString &type, const QString &vehicle) {
        ExternalProvider p = provider(name);
        p.type = type;
        p.vehicleType = vehicle;
        return p;
    };
    // Order within a section follows the input, and a type that is neither Proxy nor Rule, here
    // Inline, lands in neither section.
    const ProviderSections sections =
        providerSections({made(u"r1"_s, u"Rule"_s, u"File"_s), made(u"p1"_s, u"Proxy"_s, u"HTTP"_s),
                          made(u"x"_s, u"Inline"_s, u"HTTP"_s), made(u"p2"_s, u"Proxy"_s, u"File"_s)});
    const auto names = [](const QList<ExternalProvider> &list) {
        QStringList out;
        for (const ExternalProvider &p : list) out.push_back(p.name);
        return out;
    };
    EXPECT_EQ(names(sections.proxy), (QStringList{u"p1"_s, u"p2"_s}));
    EXPECT_EQ(names(sections.rule), (QStringList{u"r1"_s}));
    EXPECT_TRUE(providerCanSync(sections.proxy.at(0)));
    EXPECT_FALSE(providerCanSync(sections.proxy.at(1)));

    const EnglishAgeTexts ages;
    // 330 seconds is five and a half minutes and must read as 5, so the age is cut, not rounded;
    // nearly 30 seconds remain before it would read as 6.
    const QDateTime fiveMinutesAgo = QDateTime::currentDateTimeUtc().addSecs(-330);
    struct Row {
        const char *name;
        QDateTime updateAt;
        qint64 count;
        QString line;
    };
    // The epoch and an invalid time both leave the line blank, even with 12 entries. A count of
    // zero drops only the entries part.
    for (const Row &row : {
             Row{"never updated", QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), 12, {}},
             Row{"no time at all", QDateTime(), 12, {}},
             Row{"without entries", fiveMinutesAgo, 0, u"5 minutes ago"_s},
             Row{"with entries", fiveMinutesAgo, 12, u"5 minutes ago  ·  12 entries"_s},
         }) {
        SCOPED_TRACE(row.name);
        ExternalProvider p = provider(u"p"_s);
        p.updateAt = row.updateAt;
        p.count = row.count;
        EXPECT_EQ(providerUpdateLine(p, ages, u" entries"_s), row.line);
    }
}

TEST(ProviderActions, UpdateAllKeepsEveryOutcomeWhenOneThrows) {
    FakeEngine engine;
    engine.slow = u"Slow"_s;
    engine.throwing = u"Broken"_s;
    // Fine has no reply here and so must add no message, while Broken is reported with the text of
    // its exception.
    engine.updateReplies = {{u"Slow"_s, u"timed out"_s}, {u"Refused"_s, u"403 Forbidden"_s}};

    const QList<UpdatingMessage> messages = QCoro::waitFor(updateAllProviders(
        engine, {provider(u"Slow"_s), provider(u"Broken"_s), provider(u"Fine"_s), provider(u"Refused"_s)}));

    // In the order the updates finished: the slow one was started first.
    EXPECT_EQ(messages, (QList<UpdatingMessage>{{u"Broken"_s, u"engine went away"_s},
                                                {u"Refused"_s, u"403 Forbidden"_s},
                                                {u"Slow"_s, u"timed out"_s}}));
    // One refresh serves the whole batch, however many providers it held or failed.
    EXPECT_EQ(engine.refreshes, 1);
}

TEST(ProviderActions, UpdateAllWithoutFailuresHasNoMessagesAndStillRefreshes) {
    FakeEngine engine;
    EXPECT_TRUE(QCoro::waitFor(updateAllProviders(engine, {provider(u"A"_s), provider(u"B"_s)})).isEmpty());
    EXPECT_TRUE(QCoro::waitFor(updateAllProviders(engine, {})).isEmpty());
    EXPECT_EQ(engine.refreshes, 2);
}

TEST(ProviderActions, UploadRefusesWhatMustNotBeWritten) {
    QTemporaryDir dir;
    // Two levels deep on purpose: from home/providers, the path ../../outside climbs to the
    // temporary folder and reaches the real outside folder.
    const QString root = dir.filePath(u"home/providers"_s);
    const QString outside = dir.filePath(u"outside"_s);
    const QString existing = root + u"/p/list.yaml"_s;
    // These writes come before the links because they create the folders the links are placed in
    // and point to.
    write(existing, "old");
    write(outside + u"/secret"_s, "secret");
    // Paths through these links begin with the root as text, so only resolving them shows that
    // they lead outside.
    ASSERT_TRUE(QFile::link(outside, root + u"/linked"_s));
    ASSERT_TRUE(QFile::link(outside + u"/secret"_s, root + u"/p/link.yaml"_s));

    struct Row {
        const char *name;
        std::optional<QString> path;
        QByteArray bytes;
        QString engineReply;
        UploadRefusal refusal;
    };
    // Valid content, so that in the path rows the path is the only ground for refusal. The bytes
    // ff and fe in the text row can never occur in UTF-8.
    const QByteArray fine = "proxies: []\n";
    for (const Row &row : {
             Row{"no file", std::nullopt, fine, {}, UploadRefusal::noPath},
             Row{"a file outside the folder", outside + u"/list.yaml"_s, fine, {}, UploadRefusal::outsideFolder},
             Row{"dot-dot out of the folder",
                 root + u"/../../outside/list.yaml"_s,
                 fine,
                 {},
                 UploadRefusal::outsideFolder},
             Row{"a relative path", u"p/list.yaml"_s, fine, {}, UploadRefusal::outsideFolder},
             Row{"through a folder link leading out",
                 root + u"/linked/list.yaml"_s,
                 fine,
                 {},
                 UploadRefusal::outsideFolder},
             Row{"the file is a link leading out", root + u"/p/link.yaml"_s, fine, {}, UploadRefusal::outsideFolder},
             Row{"not UTF-8 text", existing, QByteArray("proxies: \xff\xfe\n"), {}, UploadRefusal::notText},
             Row{"the engine rejects it", existing, fine, u"yaml: line 1: bad indent"_s, UploadRefusal::rejected},
         }) {
        SCOPED_TRACE(row.name);
        FakeEngine engine;
        engine.sideLoadReply = row.engineReply;
        const auto outcome = QCoro::waitFor(uploadProviderFile(engine, provider(u"Sub"_s, row.path), row.bytes, root));
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().refusal, row.refusal);
        // Only the rejected row may reach the engine; every other refusal has to come before the
        // side load.
        if (row.refusal == UploadRefusal::rejected) EXPECT_EQ(outcome.error().message, row.engineReply);
        else EXPECT_TRUE(engine.sideLoaded.isEmpty());
        EXPECT_TRUE(engine.readBacks.isEmpty());
        EXPECT_EQ(engine.refreshes, 1);
        // Nothing was written anywhere, and no scratch file was left behind.
        EXPECT_EQ(readAll(existing), u"old"_s);
        EXPECT_EQ(readAll(outside + u"/secret"_s), u"secret"_s);
        EXPECT_FALSE(QFile::exists(outside + u"/list.yaml"_s));
        // Hidden and system entries are listed too, so a leftover scratch file with a leading dot
        // would show up as a third name.
        EXPECT_EQ(QDir(root + u"/p"_s).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  (QStringList{u"link.yaml"_s, u"list.yaml"_s}));
    }
}

TEST(ProviderActions, UploadAcceptedReplacesTheFileAndReadsTheProviderBack) {
    QTemporaryDir dir;
    const QString root = dir.filePath(u"providers"_s);
    const QString existing = root + u"/p/list.yaml"_s;
    write(existing, "old");
    // The first path replaces an existing file; the second lies in folders that do not exist yet,
    // which the upload has to create.
    for (const QString &path : QStringList{existing, root + u"/new/folder/list.yaml"_s}) {
        SCOPED_TRACE(path.toStdString());
        FakeEngine engine;
        const auto outcome =
            QCoro::waitFor(uploadProviderFile(engine, provider(u"Sub"_s, path), "proxies: [ä]\n", root));
        ASSERT_TRUE(outcome.ok()) << outcome.error().message.toStdString();
        EXPECT_EQ(readAll(path), u"proxies: [ä]\n"_s);
        // The mask leaves out Qt's separate bits for the current user (0x0700), which would
        // otherwise join the comparison. What remains must be read and write for the owner alone,
        // mode 0600.
        const QFileDevice::Permissions everyone{0x7077};  // owner, group and others
        EXPECT_EQ(QFile::permissions(path) & everyone, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(engine.sideLoaded, (QStringList{u"Sub:proxies: [ä]\n"_s}));
        EXPECT_EQ(engine.readBacks, (QStringList{u"Sub"_s}));
        EXPECT_EQ(engine.refreshes, 1);
    }
}

}  // namespace
