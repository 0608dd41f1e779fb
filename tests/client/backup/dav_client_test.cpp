#include "common/app_path.h"
#include "common/dav_client/dav_client.h"
#include "common/dav_client/temporary_backup_upload.h"
#include "rclone_webdav.h"
#include "zip_fixture.h"
#include "support/digest_gate.h"
#include "support/loopback_http_server.h"
#include "support/resident_peak.h"
#include "support/streaming_server.h"
#include "support/temp_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslSocket>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <fstream>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::DigestGate;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;
using pelko::testing::LoopbackHttpServer;
using pelko::testing::StreamedAnswer;
using pelko::testing::StreamingServer;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

QString qpath(const fs::path &p) { return QString::fromStdString(p.string()); }

// The bytes of a small archive a restore could read.
QByteArray archiveBytes(const QByteArray &config = R"({"version":1})") {
    pelko::testing::TempDir dir;
    const QString path = qpath(dir / "made.zip");
    EXPECT_TRUE(writeZipFixture(path, {{"config.json", config}}));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void writePreviousArchive(const pelko::testing::TempHome &home) {
    const QString target = AppPath::instance().backupFilePath();
    home.dir().write(fs::relative(target.toStdString(), home.path()).string(), "the previous archive");
}

// The home holds the archive in place and nothing else: no download left
// beside it nor in the scratch folder.
void expectOnlyTheArchiveInHome() {
    EXPECT_EQ(QDir(AppPath::instance().homeDirPath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"backup.zip"_s});
    EXPECT_TRUE(QDir(AppPath::instance().tempDirPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

DAVProps props(const QString &uri, const QString &user, const QString &password,
               const QString &fileName = u"backup.zip"_s) {
    DAVProps p;
    p.uri = uri;
    p.user = user;
    p.password = password;
    p.fileName = fileName;
    return p;
}

// rclone serving a folder of a temporary home below the base path "/dav".
class DavAgainstRclone : public ::testing::Test {
protected:
    void SetUp() override {
        if (RcloneWebDav::program().empty()) GTEST_SKIP() << "rclone is not installed (scripts/deps installs it)";
        fs::create_directories(root);
        ASSERT_TRUE(server.start(root, "pelko", "s3cret pass", "/dav")) << server.error();
    }

    pelko::testing::TempHome home;
    fs::path root = home.path() / "served";
    RcloneWebDav server;
};

TEST_F(DavAgainstRclone, PingBackupAndRestoreRoundTripUnderABasePath) {
    DAVClient client(props(server.uri(), u"pelko"_s, u"s3cret pass"_s));
    EXPECT_TRUE(QCoro::waitFor(client.pingCompleter()));
    EXPECT_EQ(client.backupFile(), u"/Pelko VPN/backup.zip"_s);

    const fs::path local = home.dir().write("archive.zip", std::string("PK\x03\x04 first", 10));
    const auto first = QCoro::waitFor(client.backup(qpath(local)));
    ASSERT_TRUE(first.isSuccess()) << first.message.toStdString();
    EXPECT_EQ(readFile(root / "Pelko VPN" / "backup.zip"), readFile(local));

    // The folder exists now: MKCOL answers 405 and the upload replaces the archive.
    const QByteArray second = archiveBytes(R"({"version":1,"second":"and longer than the first"})");
    home.dir().write("archive.zip", second.toStdString());
    const auto sent = QCoro::waitFor(client.backup(qpath(local)));
    ASSERT_TRUE(sent.isSuccess()) << sent.message.toStdString();
    EXPECT_EQ(readFile(root / "Pelko VPN" / "backup.zip"), second.toStdString());

    const auto restored = QCoro::waitFor(client.restore());
    ASSERT_TRUE(restored.isSuccess()) << restored.message.toStdString();
    EXPECT_EQ(readFile(AppPath::instance().backupFilePath().toStdString()), second.toStdString());
}

TEST_F(DavAgainstRclone, AFileNameWithUrlSyntaxStaysOneFile) {
    DAVClient client(props(server.uri() + u"/"_s, u"pelko"_s, u"s3cret pass"_s, u"my #1 backup?.zip"_s));
    const fs::path local = home.dir().write("a.zip", "zip bytes");
    const auto sent = QCoro::waitFor(client.backup(qpath(local)));
    ASSERT_TRUE(sent.isSuccess()) << sent.message.toStdString();
    EXPECT_EQ(readFile(root / "Pelko VPN" / "my #1 backup?.zip"), "zip bytes");
}

TEST_F(DavAgainstRclone, AWrongPasswordFailsPingBackupAndRestore) {
    DAVClient client(props(server.uri(), u"pelko"_s, u"wrong"_s));
    // rclone answers OPTIONS without a login, so only the transfers show the refusal.
    const fs::path local = home.dir().write("a.zip", "zip bytes");
    const auto sent = QCoro::waitFor(client.backup(qpath(local)));
    ASSERT_TRUE(sent.isError());
    EXPECT_TRUE(sent.message.contains(u"401"_s)) << sent.message.toStdString();
    EXPECT_FALSE(fs::exists(root / "Pelko VPN"));
    EXPECT_TRUE(QCoro::waitFor(client.restore()).isError());
}

TEST_F(DavAgainstRclone, TheTemporaryArchiveIsDeletedWhetherTheUploadWorkedOrNot) {
    DAVClient good(props(server.uri(), u"pelko"_s, u"s3cret pass"_s));
    const fs::path sentArchive = home.dir().write("sent.zip", "profiles and settings");
    const auto sent = QCoro::waitFor(uploadTemporaryBackup(good, qpath(sentArchive)));
    ASSERT_TRUE(sent.isSuccess()) << sent.message.toStdString();
    EXPECT_EQ(readFile(root / "Pelko VPN" / "backup.zip"), "profiles and settings");
    EXPECT_FALSE(fs::exists(sentArchive));

    DAVClient refused(props(server.uri(), u"pelko"_s, u"wrong"_s));
    const fs::path refusedArchive = home.dir().write("refused.zip", "profiles and settings");
    EXPECT_TRUE(QCoro::waitFor(uploadTemporaryBackup(refused, qpath(refusedArchive))).isError());
    EXPECT_FALSE(fs::exists(refusedArchive));
}

TEST_F(DavAgainstRclone, AFailedDownloadKeepsTheOldBackupAndLeavesNoTempFile) {
    const QString target = AppPath::instance().backupFilePath();
    home.dir().write(fs::relative(target.toStdString(), home.path()).string(), "the previous archive");
    DAVClient client(props(server.uri(), u"pelko"_s, u"s3cret pass"_s, u"missing.zip"_s));

    const auto got = QCoro::waitFor(client.restore());
    ASSERT_TRUE(got.isError());
    EXPECT_TRUE(got.message.contains(u"404"_s)) << got.message.toStdString();
    EXPECT_EQ(readFile(target.toStdString()), "the previous archive");
    const QStringList left = QDir(AppPath::instance().homeDirPath()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{u"backup.zip"_s});
}

// A redirect is followed only within the scheme, host and port the user
// entered: the password and the archive go nowhere else, and a restore from
// elsewhere keeps the archive in place.
TEST(DavRedirects, AreFollowedOnlyWithinTheServerEntered) {
    const QByteArray archive = archiveBytes();
    // Answers whatever it is sent, once it has the login it asks for.
    const auto willing = [&](const HttpRequestSeen &req) {
        if (!req.headers.contains("authorization"))
            return HttpReply::withStatus(401).withHeader("WWW-Authenticate", R"(Basic realm="dav")");
        if (req.method == "OPTIONS") return HttpReply::withStatus(200);
        if (req.method == "MKCOL") return HttpReply::withStatus(405);
        if (req.method == "GET") return HttpReply::ok(archive);
        return HttpReply::withStatus(201);
    };
    LoopbackHttpServer otherHost(willing, std::nullopt, QHostAddress(u"127.0.0.2"_s));
    LoopbackHttpServer otherPort(willing);

    struct Case {
        const char *name;
        std::function<QByteArray(const LoopbackHttpServer &entered)> location;
        bool followed;
    };
    const Case cases[] = {
        {"another host", [&](const LoopbackHttpServer &) -> QByteArray { return otherHost.base() + "/dav/x"; }, false},
        {"another port", [&](const LoopbackHttpServer &) -> QByteArray { return otherPort.base() + "/dav/x"; }, false},
        {"another scheme",
         [](const LoopbackHttpServer &e) -> QByteArray {
             return "https://127.0.0.1:" + QByteArray::number(e.port()) + "/x";
         },
         false},
        {"the same server", [](const LoopbackHttpServer &e) -> QByteArray { return e.base() + "/moved/backup.zip"; },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray location;
        LoopbackHttpServer entered([&](const HttpRequestSeen &req) {
            // A followed 302 turns MKCOL into GET: within the server only
            // the download moves.
            if (req.target.startsWith("/moved/") || (c.followed && req.method != "GET")) return willing(req);
            return HttpReply::redirect(location);
        });
        location = c.location(entered);
        const qsizetype seenElsewhere = otherHost.requests().size() + otherPort.requests().size();
        pelko::testing::TempHome home;
        writePreviousArchive(home);
        DAVClient client(props(QString::fromLatin1(entered.base()), u"pelko"_s, u"s3cret"_s));

        const auto restored = QCoro::waitFor(client.restore());
        const auto sent = QCoro::waitFor(client.backup(qpath(home.dir().write("a.zip", archive.toStdString()))));
        EXPECT_EQ(restored.isSuccess(), c.followed) << restored.message.toStdString();
        EXPECT_EQ(sent.isSuccess(), c.followed) << sent.message.toStdString();
        if (!c.followed) {
            EXPECT_TRUE(restored.message.contains(u"redirected to another server: "_s +
                                                  QString::fromLatin1(location).section(u'/', 0, 2)))
                << restored.message.toStdString();
            EXPECT_FALSE(QCoro::waitFor(client.pingCompleter()));
        }
        EXPECT_EQ(otherHost.requests().size() + otherPort.requests().size(), seenElsewhere);
        EXPECT_EQ(readFile(AppPath::instance().backupFilePath().toStdString()),
                  c.followed ? archive.toStdString() : "the previous archive");
    }
}

// Redirects within the server end too: a loop fails the restore at once and
// leaves the archive in place.
TEST(DavRedirects, ALoopWithinTheServerEnds) {
    LoopbackHttpServer server([](const HttpRequestSeen &req) {
        if (req.method == "MKCOL") return HttpReply::withStatus(405);
        return HttpReply::redirect(req.target + "x");
    });
    pelko::testing::TempHome home;
    writePreviousArchive(home);
    DAVClient client(props(QString::fromLatin1(server.base()), u"u"_s, u"p"_s));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(QCoro::waitFor(client.restore()).isError());
    EXPECT_LT(t.elapsed(), 10'000);
    EXPECT_EQ(readFile(AppPath::instance().backupFilePath().toStdString()), "the previous archive");
}

// What a restore downloads replaces the archive in place only when it reads
// as an archive.
TEST(DavRestore, OnlyAReadableArchiveReplacesTheOneInPlace) {
    const QByteArray archive = archiveBytes();
    struct Case {
        const char *name;
        QByteArray body;
        bool restored;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"an error page with 200", "<html>Service unavailable</html>", false},
        {"an archive cut in half", archive.left(archive.size() / 2), false},
        {"an archive", archive, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server([&](const HttpRequestSeen &req) {
            if (req.method == "MKCOL") return HttpReply::withStatus(405);
            return HttpReply::ok(c.body);
        });
        pelko::testing::TempHome home;
        writePreviousArchive(home);
        DAVClient client(props(u"http://127.0.0.1:%1"_s.arg(server.port()), u"u"_s, u"p"_s));
        const auto got = QCoro::waitFor(client.restore());
        EXPECT_EQ(got.isSuccess(), c.restored) << got.message.toStdString();
        EXPECT_EQ(readFile(AppPath::instance().backupFilePath().toStdString()),
                  c.restored ? archive.toStdString() : "the previous archive");
        expectOnlyTheArchiveInHome();
    }
}

// The failure's text reaches the page and the log: the server's address in
// it keeps its origin only, never the password or the user's folders.
TEST(DavMessages, AFailureNamesTheServerByItsOriginOnly) {
    pelko::testing::TempHome home;
    DAVClient client(props(u"http://me:pa55@127.0.0.1:1/remote.php/dav/files/me"_s, u"me"_s, u"pa55"_s));
    const auto got = QCoro::waitFor(client.restore());
    ASSERT_TRUE(got.isError());
    for (const QString &secret : {u"pa55"_s, u"files/me"_s, u"me@"_s})
        EXPECT_FALSE(got.message.contains(secret)) << got.message.toStdString();
}

// rclone offers Basic only; Digest is checked against a scripted server.
TEST(DavDigest, DigestLoginIsAnsweredAndAWrongPasswordRefused) {
    DigestGate gate("pelko", "s3cret");
    LoopbackHttpServer server([&](const HttpRequestSeen &req) {
        if (auto challenge = gate.check(req)) return *challenge;
        if (req.method == "OPTIONS") return HttpReply::withStatus(200).withHeader("DAV", "1");
        if (req.method == "MKCOL") return HttpReply::withStatus(201);
        if (req.method == "PUT") return HttpReply::withStatus(201);
        return HttpReply::withStatus(404);
    });
    const QString uri = u"http://127.0.0.1:%1/base"_s.arg(server.port());

    DAVClient good(props(uri, u"pelko"_s, u"s3cret"_s));
    EXPECT_TRUE(QCoro::waitFor(good.pingCompleter()));
    pelko::testing::TempDir dir;
    const auto sent = QCoro::waitFor(good.backup(qpath(dir.write("a.zip", "zip"))));
    EXPECT_TRUE(sent.isSuccess()) << sent.message.toStdString();
    EXPECT_GE(gate.accepted(), 3);

    // The folder and the file are percent-encoded below the base path, and the
    // fixed headers go with every request.
    QList<QByteArray> targets;
    for (const auto &r : server.requests()) {
        targets.append(r.method + ' ' + r.target);
        EXPECT_EQ(r.headers.value("accept-charset"), "utf-8");
        EXPECT_EQ(r.headers.value("content-type"), "text/xml");
    }
    EXPECT_TRUE(targets.contains("OPTIONS /base/"));
    EXPECT_TRUE(targets.contains("MKCOL /base/Pelko%20VPN"));
    EXPECT_TRUE(targets.contains("PUT /base/Pelko%20VPN/backup.zip"));

    DAVClient bad(props(uri, u"pelko"_s, u"nope"_s));
    EXPECT_FALSE(QCoro::waitFor(bad.pingCompleter()));
}

TEST(DavStatus, FolderAndPingAnswersAreJudgedByStatus) {
    struct Case {
        const char *name;
        int options;
        int mkcol;
        bool ping;
        bool backup;
    };
    const Case cases[] = {
        {"204 to OPTIONS is not connected, backup still works", 204, 201, false, true},
        {"405 folder already there", 200, 405, true, true},
        {"409 folder refused", 200, 409, true, false},
        {"500 folder refused", 200, 500, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server([&](const HttpRequestSeen &req) {
            if (req.method == "OPTIONS") return HttpReply::withStatus(c.options);
            if (req.method == "MKCOL") return HttpReply::withStatus(c.mkcol);
            if (req.method == "PUT") return HttpReply::withStatus(204);
            return HttpReply::withStatus(404);
        });
        DAVClient client(props(u"http://127.0.0.1:%1"_s.arg(server.port()), u"u"_s, u"p"_s));
        EXPECT_EQ(QCoro::waitFor(client.pingCompleter()), c.ping);
        pelko::testing::TempDir dir;
        EXPECT_EQ(QCoro::waitFor(client.backup(qpath(dir.write("a.zip", "zip")))).isSuccess(), c.backup);
    }
}

// The connect limit covers reaching the server (TCP and TLS); the transfer limit
// a request that stops moving. Each is checked with the other one long.
TEST(DavLimits, AServerThatNeverCompletesTlsFailsOnTheConnectLimit) {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    QTcpServer silent;  // accepts, never speaks TLS
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    DAVClient client(props(u"https://127.0.0.1:%1"_s.arg(silent.serverPort()), u"u"_s, u"p"_s),
                     WebDavTimings{300ms, 30s});
    QElapsedTimer t;
    t.start();
    const auto got = QCoro::waitFor(client.restore());
    ASSERT_TRUE(got.isError());
    EXPECT_TRUE(got.message.contains(u"no connection"_s)) << got.message.toStdString();
    EXPECT_LT(t.elapsed(), 15'000);
    EXPECT_FALSE(QCoro::waitFor(client.pingCompleter()));
}

TEST(DavLimits, AnAnswerThatNeverComesFailsOnTheTransferLimit) {
    LoopbackHttpServer server([](const HttpRequestSeen &req) {
        if (req.method == "MKCOL") return HttpReply::withStatus(201);
        return HttpReply::hang();  // reads the request, never answers
    });
    pelko::testing::TempHome home;
    DAVClient client(props(u"http://127.0.0.1:%1"_s.arg(server.port()), u"u"_s, u"p"_s), WebDavTimings{30s, 300ms});
    QElapsedTimer t;
    t.start();
    const auto got = QCoro::waitFor(client.restore());
    ASSERT_TRUE(got.isError());
    EXPECT_TRUE(got.message.contains(u"stalled"_s)) << got.message.toStdString();
    EXPECT_LT(t.elapsed(), 15'000);
    EXPECT_FALSE(QFile::exists(AppPath::instance().backupFilePath()));
    EXPECT_TRUE(QDir(AppPath::instance().homeDirPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(DavLimits, AStalledDownloadAfterTheFirstBytesFailsAndKeepsNothing) {
    LoopbackHttpServer server([](const HttpRequestSeen &req) {
        if (req.method == "MKCOL") return HttpReply::withStatus(405);
        // Announces 1000 bytes, sends 5 and stops.
        return HttpReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nPK\x03\x04x");
    });
    pelko::testing::TempHome home;
    DAVClient client(props(u"http://127.0.0.1:%1"_s.arg(server.port()), u"u"_s, u"p"_s), WebDavTimings{30s, 300ms});
    const auto got = QCoro::waitFor(client.restore());
    ASSERT_TRUE(got.isError());
    EXPECT_TRUE(got.message.contains(u"stalled"_s)) << got.message.toStdString();
    EXPECT_TRUE(QDir(AppPath::instance().homeDirPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A download is capped like the restore: a body bigger than the cap, whether
// its size was announced or not, ends the download and the previous archive stays.
TEST(DavLimits, ADownloadBiggerThanTheCapFailsAndKeepsTheOldArchive) {
    const QByteArray body(4096, 'z');
    struct Case {
        const char *name;
        QByteArray answer;
    };
    const Case cases[] = {
        {"announced", "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\n" + body},
        {"not announced", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server([&](const HttpRequestSeen &req) {
            if (req.method == "MKCOL") return HttpReply::withStatus(405, "Method Not Allowed");
            return HttpReply::raw(c.answer);
        });
        pelko::testing::TempHome home;
        const QString target = AppPath::instance().backupFilePath();
        home.dir().write(fs::relative(target.toStdString(), home.path()).string(), "the previous archive");
        DAVClient client(props(u"http://127.0.0.1:%1"_s.arg(server.port()), u"u"_s, u"p"_s), WebDavTimings{30s, 10s},
                         1000);
        const auto got = QCoro::waitFor(client.restore());
        ASSERT_TRUE(got.isError());
        EXPECT_EQ(got.message, u"the download is larger than 1000 bytes"_s);
        EXPECT_EQ(readFile(target.toStdString()), "the previous archive");
        EXPECT_EQ(QDir(AppPath::instance().homeDirPath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{u"backup.zip"_s});
    }
}

// A server faster than the client reads leaves the rest in the socket: the
// connectivity check takes a small answer at most, a download its cap, and
// the client's memory stays near what it keeps.
TEST(DavBodies, AnswersAreCappedWhileTheyArrive) {
    constexpr qint64 MiB = 1 << 20;
    constexpr qint64 cap = 16 * MiB;
    constexpr qint64 slack = 24 * MiB;
    struct Case {
        const char *name;
        StreamedAnswer options;
        StreamedAnswer get;
        bool ping;
        const char *restoreError;  // none: the restore succeeds as far as the download goes
    };
    const Case cases[] = {
        {"a gigabyte answering the check", {200, 1024 * MiB, false}, {404, 0}, false, "HTTP 404"},
        {"a gigabyte download without a length",
         {200, 0},
         {200, 1024 * MiB, false},
         true,
         "the download is larger than 16 MiB"},
        {"an error page of a gigabyte", {200, 0}, {500, 1024 * MiB, true}, true, "answer is larger than 64 KiB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamingServer server([&](const std::string &method) {
            if (method == "OPTIONS") return c.options;
            if (method == "MKCOL") return StreamedAnswer{405, 0};
            return c.get;
        });
        pelko::testing::TempHome home;
        writePreviousArchive(home);
        const std::int64_t before = pelko::testing::resetResidentPeak();
        DAVClient client(props(QString::fromStdString(server.base()), u"u"_s, u"p"_s), WebDavTimings{}, cap);
        EXPECT_EQ(QCoro::waitFor(client.pingCompleter()), c.ping);
        const auto got = QCoro::waitFor(client.restore());
        const std::int64_t peak = pelko::testing::residentPeakBytes();
        ASSERT_TRUE(got.isError());
        EXPECT_TRUE(got.message.contains(QString::fromLatin1(c.restoreError))) << got.message.toStdString();
        EXPECT_LT(peak - before, cap + slack) << "peak grew by " << (peak - before) / MiB << " MiB";
        EXPECT_LT(server.sent(), 2 * 1024 * MiB);
        EXPECT_EQ(readFile(AppPath::instance().backupFilePath().toStdString()), "the previous archive");
    }
}

// A server that sends a byte now and then, too little for a window, crawls:
// the exchange ends after one window, far before the stall limit or the
// deadline, and the previous archive stays.
TEST(DavLimits, ADownloadThatCrawlsEndsAfterOneWindow) {
    using namespace std::chrono_literals;
    StreamingServer server([](const std::string &method) {
        if (method == "MKCOL") return StreamedAnswer{405, 0};
        // A byte every 100 ms: ten a second, against a hundred a window.
        return StreamedAnswer{200, 100'000, true, 1, 100ms};
    });
    pelko::testing::TempHome home;
    writePreviousArchive(home);
    WebDavTimings timings{5s, 30s};
    timings.window = 500ms;
    timings.windowBytes = 100;
    DAVClient client(props(QString::fromStdString(server.base()), u"u"_s, u"p"_s), timings, 1 << 20);
    QElapsedTimer t;
    t.start();
    const auto got = QCoro::waitFor(client.restore());
    ASSERT_TRUE(got.isError());
    EXPECT_TRUE(got.message.contains(u"crawled"_s)) << got.message.toStdString();
    EXPECT_LT(t.elapsed(), 4'000);
    EXPECT_EQ(readFile(AppPath::instance().backupFilePath().toStdString()), "the previous archive");
    expectOnlyTheArchiveInHome();
}

// The deadline is planned from what the server announces, not from the cap,
// and never passes the ceiling: a large cap at a slow rate no longer keeps
// a dripping server for hours.
TEST(DavLimits, TheDeadlineFollowsTheAnnouncedLengthUpToTheCeiling) {
    using namespace std::chrono_literals;
    struct Case {
        const char *name;
        bool announce;
        qint64 minMs;  // the deadline: earlier is a failure of another limit
        qint64 maxMs;
    };
    const Case cases[] = {
        // 500 ms + 1000 announced bytes at 1000 a second.
        {"announced", true, 1'400, 4'000},
        // Nothing announced: the cap at that rate is days; the ceiling holds.
        {"not announced", false, 2'400, 5'000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamingServer server([&](const std::string &method) {
            if (method == "MKCOL") return StreamedAnswer{405, 0};
            // 1000 bytes at 10 a second: 100 s, each gap far under the stall limit.
            return StreamedAnswer{200, 1000, c.announce, 1, 100ms};
        });
        pelko::testing::TempHome home;
        writePreviousArchive(home);
        WebDavTimings timings{5s, 500ms, 1000};
        timings.windowBytes = 1;
        timings.ceiling = 2500ms;
        DAVClient client(props(QString::fromStdString(server.base()), u"u"_s, u"p"_s), timings, qint64(1) << 30);
        QElapsedTimer t;
        t.start();
        const auto got = QCoro::waitFor(client.restore());
        ASSERT_TRUE(got.isError());
        EXPECT_TRUE(got.message.contains(u"did not end within"_s)) << got.message.toStdString();
        EXPECT_GE(t.elapsed(), c.minMs);
        EXPECT_LT(t.elapsed(), c.maxMs);
        EXPECT_EQ(readFile(AppPath::instance().backupFilePath().toStdString()), "the previous archive");
    }
}

// A server that keeps the stall limit away with a byte now and then still
// meets the exchange's deadline: the transfer limit plus the cap at the
// slowest rate worth waiting for.
TEST(DavLimits, AServerThatDripsMeetsTheDeadlineScaledToTheCap) {
    using namespace std::chrono_literals;
    StreamingServer server([](const std::string &method) {
        if (method == "MKCOL") return StreamedAnswer{405, 0};
        // 1000 bytes at 10 a second: 100 s, each gap far under the stall limit.
        return StreamedAnswer{200, 1000, true, 1, 100ms};
    });
    pelko::testing::TempHome home;
    writePreviousArchive(home);
    // Deadline: 500 ms + 1000 bytes at 1000 a second.
    DAVClient client(props(QString::fromStdString(server.base()), u"u"_s, u"p"_s), WebDavTimings{5s, 500ms, 1000},
                     1000);
    QElapsedTimer t;
    t.start();
    const auto got = QCoro::waitFor(client.restore());
    ASSERT_TRUE(got.isError());
    EXPECT_TRUE(got.message.contains(u"did not end within"_s)) << got.message.toStdString();
    EXPECT_GE(t.elapsed(), 1'400);
    EXPECT_LT(t.elapsed(), 10'000);
    EXPECT_EQ(readFile(AppPath::instance().backupFilePath().toStdString()), "the previous archive");
    expectOnlyTheArchiveInHome();
}

}  // namespace
