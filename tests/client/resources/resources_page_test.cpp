// The geodata resources page without a screen: the download of each file, its
// busy flag and failure message, the address dialog's outcomes, and the
// engine patch it writes.

#include "common/completer.h"
#include "views/resources/geo_data_source.h"
#include "views/resources/resources_page.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace Qt::StringLiterals;
using Outcome = GeoAddressEdit::Outcome;

namespace {

// Stands in for the engine: each request waits until the test answers it, so the busy state can be
// looked at for as long as needed.
class FakeGeoData final : public GeoDataSource {
public:
    QCoro::Task<QString> updateGeoData(UpdateGeoDataParams params) override {
        asked.append(params.geoType + u'/' + params.geoName);
        // Shared by the queue and the waiting coroutine, so it stays alive when answer() takes it
        // off the queue.
        auto pending = std::make_shared<Completer<QString>>();
        _pending.push_back(pending);
        co_return co_await *pending;
    }
    void showMessage(const QString &title, const QString &message) override {
        messages.append(title + u": "_s + message);
    }
    // Answers the oldest request first; an empty text means success. At least one request must be
    // waiting, as front() needs a filled queue.
    void answer(const QString &error) {
        auto next = _pending.front();
        _pending.pop_front();
        next->complete(error);
    }
    QStringList asked;
    QStringList messages;

private:
    std::deque<std::shared_ptr<Completer<QString>>> _pending;
};

struct Rig {
    // Runs after the members are set up, so the page exists before the file does. The file is
    // empty and belongs to row 2; the files of the other rows stay missing.
    Rig() { QFile(home.path() + u"/GEOIP.metadb"_s).open(QIODevice::WriteOnly); }
    QTemporaryDir home;
    StateCell<ClashConfig> patch;
    FakeGeoData engine;
    // Declared last, because it is built from the engine, the patch and the directory above.
    ResourcesPage page{engine, patch, home.path()};

    QString role(int row, ResourcesPage::Role r) const { return page.data(page.index(row), r).toString(); }
};

}  // namespace

TEST(GeoAddressEdit, Outcomes) {
    const QString shown = u"https://geo.example/geoip.dat"_s;
    struct Case {
        const char *name;
        std::optional<QString> result;
        Outcome outcome;
    };
    const Case cases[] = {
        {"closed without a result", std::nullopt, Outcome::nothing},
        {"the address shown", shown, Outcome::nothing},
        {"another https address", u"https://mirror.example/geoip.dat"_s, Outcome::updated},
        {"http", u"http://mirror.example/geoip.dat"_s, Outcome::updated},
        {"a scheme in capitals", u"HTTPS://mirror.example/geoip.dat"_s, Outcome::invalid},
        {"no scheme", u"mirror.example/geoip.dat"_s, Outcome::invalid},
        {"ftp", u"ftp://mirror.example/geoip.dat"_s, Outcome::updated},
        {"ftp in capitals", u"FTP://mirror.example/geoip.dat"_s, Outcome::invalid},
        {"another scheme", u"file:///srv/geoip.dat"_s, Outcome::invalid},
    };
    for (const Case &c : cases) EXPECT_EQ(GeoAddressEdit::outcome(c.result, shown), c.outcome) << c.name;
}

TEST(ResourcesPage, EachRowDownloadsItsFileAndIsBusyUntilTheEngineAnswered) {
    Rig r;
    EXPECT_EQ(r.page.rowCount(), 4);
    // The request reaches the engine before sync() returns, so the second call already finds the
    // row busy and is dropped.
    r.page.sync(2);
    r.page.sync(2);  // no second download while one runs
    EXPECT_EQ(r.engine.asked, QStringList{u"MMDB/GEOIP.metadb"_s});
    EXPECT_TRUE(r.page.busy(2));
    EXPECT_FALSE(r.page.busy(0));
    // The waiting download resumes inside this call, which is why the busy flag can be checked
    // right after it without turning the event loop.
    r.engine.answer(QString());
    EXPECT_FALSE(r.page.busy(2));
    EXPECT_TRUE(r.engine.messages.isEmpty());

    // A failure: the busy flag goes, the engine's text is shown under "tip".
    r.page.sync(0);
    r.engine.answer(u"download failed: 404"_s);
    EXPECT_FALSE(r.page.busy(0));
    // The fake joins title and text with a colon and a space; the title is empty here, hence the
    // colon at the start.
    EXPECT_EQ(r.engine.messages, QStringList{u": download failed: 404"_s});

    // The file line: size and age of a file there, blank for a missing one.
    EXPECT_EQ(r.role(2, ResourcesPage::FileLineRole), u"0B  ·  Just now"_s);
    EXPECT_EQ(r.role(0, ResourcesPage::FileLineRole), QString());
}

TEST(ResourcesPage, AnAddressChangeWritesThePatchAndNothingElse) {
    Rig r;
    ClashConfig before = r.patch.value();
    // A changed address in another field, set first so that the comparisons below show whether a
    // submit disturbs it.
    before.geoXUrl.asn = u"https://asn.example/asn.mmdb"_s;
    r.patch.set(before);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.role(0, ResourcesPage::AddressRole), GeoXUrl{}.geoip);

    // An invalid QVariant is a dialog closed without a result. Of these three submits, just the
    // one with the scheme in capitals gives a message, and none may touch the patch.
    EXPECT_EQ(r.page.submitAddress(0, QVariant()), ResourcesPage::Nothing);
    EXPECT_EQ(r.page.submitAddress(0, GeoXUrl{}.geoip), ResourcesPage::Nothing);
    EXPECT_EQ(r.page.submitAddress(0, u"HTTP://mirror.example/g.dat"_s), ResourcesPage::Invalid);
    EXPECT_EQ(r.engine.messages.size(), 1);
    EXPECT_EQ(r.engine.messages.last(), u"GEOIP: Invalid url"_s);
    EXPECT_EQ(r.patch.value(), before);

    EXPECT_EQ(r.page.submitAddress(0, u"https://mirror.example/g.dat"_s), ResourcesPage::Updated);
    ClashConfig expected = before;
    expected.geoXUrl.geoip = u"https://mirror.example/g.dat"_s;
    // Compares the whole configuration, so a change to any other field would fail here too.
    EXPECT_EQ(r.patch.value(), expected);
    EXPECT_EQ(r.role(0, ResourcesPage::AddressRole), u"https://mirror.example/g.dat"_s);
    // The address comes from the patch, while the default stays the built-in one even when the
    // patch differs.
    EXPECT_EQ(r.role(3, ResourcesPage::AddressRole), u"https://asn.example/asn.mmdb"_s);
    EXPECT_EQ(r.role(3, ResourcesPage::DefaultAddressRole), GeoXUrl{}.asn);

    // An ftp address is taken as any other: the engine says what it makes of it.
    EXPECT_EQ(r.page.submitAddress(1, u"ftp://mirror.example/geosite.dat"_s), ResourcesPage::Updated);
    EXPECT_EQ(r.patch.value().geoXUrl.geosite, u"ftp://mirror.example/geosite.dat"_s);
    // Still the one message from the invalid address: an accepted one is written silently.
    EXPECT_EQ(r.engine.messages.size(), 1);
}
