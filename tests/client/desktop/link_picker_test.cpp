// Activation links (the one form understood, only web addresses handed on,
// one subscription, the per-user socket between two starts) and the file
// pickers (the starting folder, the temporary file, QR codes read from
// images made here).

#include "manager/shell/desktop_shell.h"
#include "common/common_print.h"
#include "common/desktop_hooks/link.h"
#include "common/desktop_hooks/picker.h"
#include "common/desktop_hooks/qr_reader.h"
#include "desktop_fakes.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "platform/desktop/linux/local_link_channel.h"
#include "shell_fixture.h"
#include "support/qr_image.h"
#include "support/task_await.h"
#include "support/temp_home.h"
#include "views/links/address_breaks.h"
#include "views/links/link_prompts.h"
#include "app/container_fixture.h"

#include <QFile>
#include <QImage>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

TEST(Links, TheInstallConfigFormAndTheAddressesHandedOn) {
    struct Row {
        QString link;
        // Without a value, the handler must not run at all: the row is then compared with an empty
        // list, not with an empty address.
        std::optional<QString> handed;  // what reaches the handler
    };
    const Row rows[] = {
        {u"clashmeta://install-config?url=https%3A%2F%2Fexample.com%2Fsub%3Ftoken%3Dabc"_s,
         u"https://example.com/sub?token=abc"_s},
        {u"clash://install-config?url=https%3A%2F%2Fexample.com%2Fsub"_s, u"https://example.com/sub"_s},
        {u"tarnvel://install-config/ignored/path?name=x&url=http%3A%2F%2Fexample.com%2Fa"_s, u"http://example.com/a"_s},
        {u"clash://install-config?name=nothing"_s, std::nullopt},               // no url
        {u"clash://other-host?url=https%3A%2F%2Fexample.com"_s, std::nullopt},  // another form
        // Any value is asked about; the add refuses what it cannot fetch.
        {u"clash://install-config?url=file%3A%2F%2F%2Fetc%2Fpasswd"_s, u"file:///etc/passwd"_s},
        {u"clash://install-config?url=not%20an%20address"_s, u"not an address"_s},
    };
    // The manager keeps working on this fake, so the fake is declared first and outlives it.
    fakes::AppLinks links;
    LinkManager manager(links);
    QStringList handed;
    manager.initAppLinksListen([&](const QString &url) { handed.push_back(url); });
    // Both handlers append to the same list, so a second live subscription would also show up
    // below as an address handed on twice for one link.
    manager.initAppLinksListen([&](const QString &url) { handed.push_back(url); });  // again: still one
    EXPECT_EQ(links.listeners.size(), 1);
    for (const Row &row : rows) {
        handed.clear();
        // The address is expected as soon as send returns: no event loop turns between the two, so
        // the manager has to call its handler directly.
        links.send(row.link);
        // The whole list is compared, which catches a wrong address, a missing one and a doubled
        // one alike.
        EXPECT_EQ(handed, row.handed ? QStringList{*row.handed} : QStringList{}) << row.link.toStdString();
    }
    // Destroying the manager's subscription must leave the source without listeners, or a later
    // link would call a lambda whose captured list is gone.
    manager.destroy();
    EXPECT_TRUE(links.listeners.isEmpty());
}

TEST(Links, TheConfirmationJoinsTheCataloguesWordsAroundTheAddressAsText) {
    // "Do you want to pass", the address a space off on each side, escaped
    // (markup in it stays text) and isolated left to right, then "Create"
    // and "Profile" joined; the title is "Add" and "Profile" joined.
    const QString url = u"https://a.example/<b>x</b>&y"_s;
    // In the expected text, <b> becomes &lt;b&gt; and & becomes &amp;, while the font and u tags
    // around them stay real markup. U+2066 and U+2069 open and close the left-to-right isolate,
    // inside the tags.
    const QString address =
        u"<u><font color=\"#6750a4\">\u2066https://a.example/&lt;b&gt;x&lt;/b&gt;&amp;y\u2069</font></u>"_s;
    // Persian is written right to left, which is where an address that is not isolated would have
    // its parts reordered on screen.
    for (const char *locale : {"en", "ru", "ja", "fa"}) {
        SCOPED_TRACE(locale);
        // The confirmation functions take no locale, so they read whichever catalogue was loaded
        // last; this has to come before both the expected words and the calls.
        AppLocalizations::load(Locale{QString::fromLatin1(locale), std::nullopt, std::nullopt});
        const AppLocalizations texts;
        EXPECT_EQ(LinkManager::confirmationTitle(), texts.add() + texts.profile());
        EXPECT_EQ(LinkManager::confirmationText(url, u"#6750a4"_s),
                  texts.doYouWantToPass() + u" "_s + address + u" "_s + texts.create() + texts.profile());
        // The spoken form carries the address raw: no tags, no escapes and no isolate marks, which
        // a screen reader might otherwise read out.
        EXPECT_EQ(LinkManager::spokenConfirmation(url),
                  texts.doYouWantToPass() + u" "_s + url + u" "_s + texts.create() + texts.profile());
    }
    // English again after the loop ended on Persian, for the checks against literal words; these
    // would catch a wrong catalogue text, which the comparisons above would not.
    AppLocalizations::load(Locale{u"en"_s, std::nullopt, std::nullopt});
    EXPECT_EQ(LinkManager::confirmationTitle(), u"AddProfile"_s);
    EXPECT_EQ(LinkManager::confirmationText(url, u"#6750a4"_s),
              u"Do you want to pass "_s + address + u" CreateProfile"_s);
}

// The pieces a line breaker may part an address into, with Qt's own breaker
// as the judge; invisible marks aside, the address reads as it came.
QStringList linePieces(const QString &text) {
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QStringList pieces;
    qsizetype from = 0;
    // toNextBoundary gives -1 past the end, which stops the loop, and an empty text gives no
    // pieces. The end of the text counts as a boundary, so the last piece is taken too.
    for (qsizetype at = lines.toNextBoundary(); at > 0; at = lines.toNextBoundary()) {
        QString piece = text.mid(from, at - from);
        // The word joiner (U+2060) and the zero-width space (U+200B) go only after the cut,
        // because the breaker has to see them to decide where it may part the text.
        piece.remove(QChar(0x2060)).remove(QChar(0x200B));
        pieces.push_back(piece);
        // This is a position in the marked text, not in the cleaned piece, so the next cut starts
        // at the right place even after marks were removed.
        from = at;
    }
    return pieces;
}

TEST(Links, AnAddressBreaksAsAnAddress) {
    struct Case {
        const char *url;
        AddressFit fit;
        QStringList pieces;
    };
    const Case cases[] = {
        // Fits a line: one piece, never parted after "https://".
        {"https://sub.example.com/profile?token=8f2c",
         AddressFit::line,
         {u"https://sub.example.com/profile?token=8f2c"_s}},
        {"tarnvel://install-config?url=https%3A%2F%2Fa.example%2Fs",
         AddressFit::line,
         {u"tarnvel://install-config?url=https%3A%2F%2Fa.example%2Fs"_s}},
        // Longer: after the path's slashes, before its query, parameters and
        // fragment; the scheme and host stay one piece.
        {"https://sub.example.com/api/v1/profile?token=8f2c&flag=x#top",
         AddressFit::longer,
         {u"https://sub.example.com/"_s, u"api/"_s, u"v1/"_s, u"profile"_s, u"?token=8f2c"_s, u"&flag=x"_s, u"#top"_s}},
        {"https://a.example", AddressFit::longer, {u"https://a.example"_s}},
        {"https://a.example//x", AddressFit::longer, {u"https://a.example//"_s, u"x"_s}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.url);
        const QString url = QString::fromLatin1(k.url);
        const QString wrapped = addressForWrapping(url, k.fit);
        EXPECT_EQ(linePieces(wrapped), k.pieces);
        // Taking the marks out must give back the exact address, so wrapping may add invisible
        // characters but not drop or change a visible one.
        EXPECT_EQ(QString(wrapped).remove(QChar(0x2060)).remove(QChar(0x200B)), url);
    }
}

TEST(Links, AConfirmedLinkAddsItsProfileThroughTheController) {
    ContainerFixture f;
    ShellFixture shell(f.c());
    fakes::ShellController controller;
    shell.shell->attach(controller, {});
    shell.shell->initLink();
    QList<std::pair<int, QString>> asked;
    // Connected before the links are sent, since the requests are counted right after sending,
    // without waiting for the event loop.
    QObject::connect(shell.shell->links(), &LinkPrompts::confirmationRequested, [&](int id, const QString &url) {
        asked.push_back({id, url});
    });
    shell.links.send(u"clashmeta://install-config?url=https%3A%2F%2Fexample.com%2Fa"_s);
    shell.links.send(u"clashmeta://install-config?url=https%3A%2F%2Fexample.com%2Fb"_s);
    ASSERT_EQ(asked.size(), 2);  // a second link opens a second dialog
    // The answers come in the opposite order to the links, and only the first link is accepted. An
    // answer matched by arrival instead of by its id would add the wrong address, or none.
    shell.shell->links()->answer(asked[1].first, false);
    shell.shell->links()->answer(asked[0].first, true);
    // One call in total: the refused link ending in /b must not reach the controller.
    EXPECT_EQ(controller.calls, (QStringList{u"addProfileFormURL https://example.com/a"_s}));
}

// The order of the members matters. The path is made from the folder and the channel from the
// path; the subscription comes last, so it is released first, while the channel and the list its
// callback writes to still exist.
struct ChannelFixture {
    pelko::testing::TempDir dir;
    QString path = LocalLinkChannel::socketPathFor(QString::fromStdString(dir.path().string()));
    LocalLinkChannel channel{path, {u"clash"_s, u"clashmeta"_s, u"tarnvel"_s}};
    QStringList received;
    std::shared_ptr<void> subscription;
    // Kept apart from construction so that a test can let links arrive while nobody listens. The
    // callback holds this, so the fixture must stay where it was built.
    void subscribe() {
        subscription = channel.subscribe([this](const QString &uri) { received.push_back(uri); });
    }
};

TEST(LocalLinkChannel, ForwardedLinksArriveAndWaitForTheirListener) {
    ChannelFixture t;
    ASSERT_TRUE(t.channel.listen());
    // Before anyone listens: kept, the oldest dropped beyond 16.
    for (int i = 0; i < 18; ++i)
        ASSERT_TRUE(LocalLinkChannel::forward(t.path, u"clash://install-config?url=n"_s + QString::number(i)));
    // Waits for the last link rather than for a count: the queue already holds 16 once n15 is in,
    // with two more still to come.
    ASSERT_TRUE(spinUntil([&] { return t.channel.waiting().endsWith(u"clash://install-config?url=n17"_s); }));
    EXPECT_EQ(t.channel.waiting().size(), 16);
    // The queue holds n2 to n17 at this point. This link makes 17, so n2 is dropped, which is why
    // the listener's first link below is n3 and its last is this one.
    t.channel.deliver(u"tarnvel://install-config?url=own"_s);  // the start's own link
    t.subscribe();
    ASSERT_TRUE(spinUntil([&] { return t.received.size() == 16; }));
    EXPECT_EQ(t.received.first(), u"clash://install-config?url=n3"_s);
    EXPECT_EQ(t.received.last(), u"tarnvel://install-config?url=own"_s);

    // Emptied so that the counts below cover only links that arrive with a listener present.
    t.received.clear();
    ASSERT_TRUE(LocalLinkChannel::forward(t.path, u"clashmeta://install-config?url=x"_s));
    ASSERT_TRUE(spinUntil([&] { return t.received.size() == 1; }));
    // Not a registered scheme, or too long: dropped.
    ASSERT_TRUE(LocalLinkChannel::forward(t.path, u"https://example.com/"_s));
    ASSERT_TRUE(LocalLinkChannel::forward(t.path, u"clash://install-config?url="_s + QString(9000, u'a')));
    ASSERT_TRUE(LocalLinkChannel::forward(t.path, u"clash://install-config?url=last"_s));
    // The good link goes last as a marker. Had either refused link got through ahead of it, the
    // second entry would be that one, and the check below would fail.
    ASSERT_TRUE(spinUntil([&] { return t.received.size() == 2; }));
    EXPECT_EQ(t.received.last(), u"clash://install-config?url=last"_s);
}

// A refused link is the peer's text: the log says that one came and how long
// it was, never what it said.
TEST(LocalLinkChannel, ARefusedLinkIsLoggedByItsLengthOnly) {
    ChannelFixture t;
    ASSERT_TRUE(t.channel.listen());
    t.subscribe();
    QStringList lines;
    // Both log callbacks fill the same list, so a line is caught whichever of them receives it.
    // The logger is shared by the process and outlives this test.
    CommonPrint::instance().attach(LogListTarget{[&](const Log &l) { lines.push_back(l.payload); },
                                                 [&](const Log &l) { lines.push_back(l.payload); }});
    // All ASCII, so bytes equal characters: 7 for the scheme, 7000 of filler and 23 for the rest,
    // giving 7030 in the expected line.
    const QString peer = u"mailto:"_s + QString(7000, u'x') + u"s3cret/path?token=t0ken"_s;
    t.channel.deliver(peer);
    // Here the telling words stand near the start, so a log line that quoted only the beginning of
    // a link would be caught as well.
    t.channel.deliver(u"https://example.com/s3cret?token=t0ken"_s);
    // The callbacks refer to a local list, so they must be detached before it goes. No ASSERT may
    // stand between attach and detach, because it would return early and leave them attached.
    CommonPrint::instance().detach();
    EXPECT_TRUE(t.received.isEmpty());
    const QString expected = u"[link] link refused (%1 bytes)"_s.arg(peer.toUtf8().size());
    // Only the end of the line is compared, so text put in front of the message does not matter.
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.endsWith(expected); }));
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(u"s3cret"_s)) << line.left(200).toStdString();
        EXPECT_FALSE(line.contains(u"t0ken"_s)) << line.left(200).toStdString();
    }
}

TEST(LocalLinkChannel, NobodyListeningMeansTheForwardFails) {
    ChannelFixture t;
    // The channel exists but listen was not called, so there is nothing to connect to; the forward
    // must report that within the time given.
    EXPECT_FALSE(LocalLinkChannel::forward(t.path, u"clash://install-config?url=x"_s, 500ms));
    // The scheme is compared without regard to case: CLASH matches the registered clash.
    EXPECT_TRUE(LocalLinkChannel::acceptable(u"CLASH://install-config?url=x"_s, {u"clash"_s}));
    EXPECT_FALSE(LocalLinkChannel::acceptable(u"file:///etc/passwd"_s, {u"clash"_s}));
}

// A QR code of `text` as a PNG file.
QString qrImage(const pelko::testing::TempDir &dir, const char *name, const QByteArray &text) {
    const QString written = pelko::testing::writeQrImage(QString::fromStdString((dir.path() / name).string()), text);
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_FALSE(written.isEmpty());
    return written;
}

TEST(Picker, AQrCodeGivesItsWebAddressAndAnythingElseIsRefused) {
    pelko::testing::TempDir dir;
    fakes::FileDialogs dialogs;
    Picker picker(dialogs, u"/home/user/Downloads"_s);
    struct Row {
        const char *name;
        QString file;
        std::optional<QString> address;  // none: refused
    };
    // A readable image with nothing in it, so that the refusal comes from finding no code and not
    // from failing to open the file.
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const QString blankPath = QString::fromStdString((dir.path() / "blank.png").string());
    ASSERT_TRUE(blank.save(blankPath));
    const Row rows[] = {
        {"https", qrImage(dir, "https.png", "https://example.com/api/v1/client/subscribe?token=abc"),
         u"https://example.com/api/v1/client/subscribe?token=abc"_s},
        {"http", qrImage(dir, "http.png", "http://example.com/sub"), u"http://example.com/sub"_s},
        {"plain text", qrImage(dir, "text.png", "hello, not an address"), std::nullopt},
        {"scheme in capitals", qrImage(dir, "caps.png", "HTTPS://example.com/sub"), std::nullopt},
        {"a local file", qrImage(dir, "file.png", "file:///etc/passwd"), std::nullopt},
        {"no code at all", blankPath, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.answer = row.file;
        auto reading = picker.pickerConfigQRCode();
        if (row.address) {
            EXPECT_EQ(awaitTask(reading), row.address);
        } else {
            try {
                (void)awaitTask(reading);
                // Reached only if nothing was thrown. Any other type of exception is not caught
                // here and fails the test by itself.
                ADD_FAILURE() << "not refused";
            } catch (const PickerError &e) {
                // The user gets the same message whether the image has no code or its code holds
                // something other than a web address.
                EXPECT_STREQ(e.what(), "Please upload a valid QR code");
            }
        }
    }
    EXPECT_TRUE(dialogs.asked.first().startsWith(u"open /home/user/Downloads Images ("_s));
    // No answer stands for a closed dialog. That is not an error: the result is empty, where a bad
    // image throws.
    dialogs.answer.reset();
    auto cancelled = picker.pickerConfigQRCode();
    EXPECT_EQ(awaitTask(cancelled), std::nullopt);
}

TEST(Picker, FilesOpenedAndSavedAndTheTemporaryFileGoesInEveryCase) {
    pelko::testing::TempDir dir;
    const auto at = [&](const char *name) { return QString::fromStdString((dir.path() / name).string()); };
    dir.write("profile.yaml", "proxies: []\n");
    fakes::FileDialogs dialogs;
    Picker picker(dialogs, u"/downloads"_s);

    dialogs.answer = at("profile.yaml");
    // A cap asks for the contents as well; without one, as in the second call below, only the path
    // comes back and the bytes stay unset, which differs from an empty file.
    auto withData = picker.pickerFile(maxProfileFileBytes);
    const auto picked = awaitTask(withData);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name, u"profile.yaml"_s);
    EXPECT_EQ(picked->bytes, QByteArray("proxies: []\n"));
    auto pathOnly = picker.pickerFile(std::nullopt);
    const auto noData = awaitTask(pathOnly);
    ASSERT_TRUE(noData.has_value());
    EXPECT_EQ(noData->path, at("profile.yaml"));
    EXPECT_FALSE(noData->bytes.has_value());

    // Nothing in this test creates the out folder beforehand, so saving there has to work without
    // it.
    dialogs.answer = at("out/export.yaml");
    auto saving = picker.saveFile(u"export.yaml"_s, "a: 1\n");
    EXPECT_EQ(awaitTask(saving), at("out/export.yaml"));
    EXPECT_EQ(dir.read("out/export.yaml"), "a: 1\n");
    EXPECT_EQ(dialogs.asked.last(), u"save /downloads export.yaml"_s);

    // The log export: copied where chosen; the temporary file goes either way.
    dir.write("tmp/log", "lines\n");
    dialogs.answer = at("saved.log");
    auto exporting = picker.saveFileWithPath(u"PelkoClient_2026-01-01.log"_s, at("tmp/log"));
    EXPECT_EQ(awaitTask(exporting), at("saved.log"));
    EXPECT_EQ(dir.read("saved.log"), "lines\n");
    // The export takes over the temporary file: after the call the caller can no longer count on
    // it being there.
    EXPECT_FALSE(QFile::exists(at("tmp/log")));
    dir.write("tmp/log2", "lines\n");
    // With the dialog cancelled nothing is copied, yet the second temporary file must still be
    // removed, or each abandoned export would leave one behind.
    dialogs.answer.reset();
    auto cancelled = picker.saveFileWithPath(u"x.log"_s, at("tmp/log2"));
    EXPECT_EQ(awaitTask(cancelled), std::nullopt);
    EXPECT_FALSE(QFile::exists(at("tmp/log2")));
}

// A chosen file is read up to the caller's cap and no further: a bigger one,
// or a device whose size on disk says nothing, is refused with the reason.
TEST(Picker, AFileIsReadUpToTheCallersCapAndABiggerOneIsRefused) {
    pelko::testing::TempDir dir;
    const auto at = [&](const char *name) { return QString::fromStdString((dir.path() / name).string()); };
    dir.write("ten.yaml", "0123456789");
    struct Case {
        const char *name;
        QString path;
        qint64 cap;
        std::optional<QByteArray> bytes;  // none: refused
    };
    // The cap is inclusive: ten bytes pass with a cap of 10 and are refused with 9. /dev/zero
    // reports no size of its own, so only counting while reading can stop it, here at 1048576
    // bytes.
    const Case cases[] = {
        {"at the cap", at("ten.yaml"), 10, QByteArray("0123456789")},
        {"one byte over", at("ten.yaml"), 9, std::nullopt},
        {"a device without end", u"/dev/zero"_s, 1 << 20, std::nullopt},
    };
    fakes::FileDialogs dialogs;
    Picker picker(dialogs, u"/downloads"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.answer = c.path;
        // The outcome is kept outside the try, so that a row expected to succeed and one expected
        // to be refused are both judged after it.
        std::optional<PickedFile> picked;
        QString refusal;
        try {
            auto reading = picker.pickerFile(c.cap);
            picked = awaitTask(reading);
        } catch (const PickerError &e) {
            refusal = QString::fromUtf8(e.what());
        }
        if (c.bytes) {
            ASSERT_TRUE(picked.has_value());
            EXPECT_EQ(picked->bytes, c.bytes);
        } else {
            EXPECT_FALSE(picked.has_value());
            // The reason is checked too: a file that could not be opened would also leave nothing
            // picked, and would otherwise pass for a refusal by size.
            EXPECT_TRUE(refusal.contains(u"is larger than"_s)) << refusal.toStdString();
        }
    }
}

}  // namespace
