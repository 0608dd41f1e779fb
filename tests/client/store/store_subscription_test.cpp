/*
 * Runs autoFetchSubscription, which downloads a subscription after a payment and applies it as a
 * new profile, against scripted roles instead of a real network and core. Each test sets the
 * fake's fields, drives the coroutine to its end with QCoro::waitFor, then compares the returned
 * notice with what the fake recorded. The success test calls it twice on one fake, so the recorded
 * lists build up across both calls. The failure test takes a fresh fake per table row and also
 * watches the log.
 */
#include "common/common_print.h"
#include "common/store_purchase/store_subscription.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The program's side scripted: what the address is, what the download gives,
// whether saving works; every stored profile kept.
struct FakeRoles final : StoreSubscriptionRoles {
    std::optional<QString> subscribeUrl() const override { return url; }
    bool isAttached() const override { return attached; }
    QCoro::Task<Result<HttpResponse>> download(QString from) override {
        // Recorded before the success check, so a failed attempt is listed too.
        downloads << from;
        if (!downloadWorks) co_return Result<HttpResponse>::error(u"timed out at "_s + from);
        co_return Result<HttpResponse>::success(response);
    }
    QCoro::Task<Result<Profile>> saveFile(Profile profile, QByteArray bytes) override {
        saved.push_back(bytes);
        co_return Result<Profile>::success(std::move(profile));
    }
    QCoro::Task<> putAndApply(Profile profile) override {
        // Thrown ahead of the push, so applied stays empty when applying fails. Inside a coroutine
        // the exception is kept in the task and comes out where the caller awaits it.
        if (applyThrows) throw std::runtime_error("core gone");
        applied.push_back(std::move(profile));
        co_return;
    }

    std::optional<QString> url = u"gateway://subscription"_s;
    bool attached = true;
    bool downloadWorks = true;
    bool applyThrows = false;
    HttpResponse response{QUrl(), 200, {}, "mixed-port: 7890\n"};
    QStringList downloads;
    std::vector<QByteArray> saved;
    std::vector<Profile> applied;
};

TEST(AutoFetchSubscription, EachPaymentAddsANewProfileNamedFromTheDownload) {
    FakeRoles roles;
    roles.response.headers = {{u"content-disposition"_s, u"attachment; filename=\"Pelko Plus\""_s},
                              {u"subscription-userinfo"_s, u"upload=1; download=2; total=1073741824; expire=0"_s}};
    EXPECT_EQ(QCoro::waitFor(autoFetchSubscription(roles)), u"Subscription added"_s);
    // Without headers the second download offers no file name, which leads to the id label checked
    // at the end.
    roles.response.headers.clear();
    EXPECT_EQ(QCoro::waitFor(autoFetchSubscription(roles)), u"Subscription added"_s);

    ASSERT_EQ(roles.applied.size(), 2u);
    // Two equal entries mean one download per call, both from the address the role gave.
    EXPECT_EQ(roles.downloads, QStringList(2, u"gateway://subscription"_s));
    EXPECT_EQ(roles.saved.at(0), QByteArray("mixed-port: 7890\n"));
    const Profile &named = roles.applied[0];
    EXPECT_EQ(named.label, u"Pelko Plus"_s);
    EXPECT_EQ(named.url, u"gateway://subscription"_s);
    ASSERT_TRUE(named.subscriptionInfo);
    EXPECT_EQ(named.subscriptionInfo->total, 1073741824);
    // Without a file name the label is the new profile's own id.
    const Profile &unnamed = roles.applied[1];
    EXPECT_NE(unnamed.id, named.id);
    EXPECT_EQ(unnamed.label, QString::number(unnamed.id));
}

TEST(AutoFetchSubscription, NothingToFetchOrAFailureAdvisesARefresh) {
    // Static, so the lambdas can use it without a capture and it outlives the test body, where the
    // target is never detached.
    static QStringList logged;
    CommonPrint::instance().attach(
        LogListTarget{[](const Log &l) { logged << l.payload; }, [](const Log &l) { logged << l.payload; }});
    struct Case {
        const char *name;
        std::optional<QString> url;
        bool attached;
        bool downloadWorks;
        bool applyThrows;
        QString notice;
        bool logs;
    };
    const QString later = u"Paid. Refresh later to get your subscription."_s;
    const QString manual = u"Paid, but auto-fetch failed. Refresh manually."_s;
    // The first two rows lack an address or a core, so they expect the softer advice and no log
    // entry. The last two fail midway, one by a returned error and one by an exception; both must
    // end in the same notice, not in a throw out of waitFor.
    const Case cases[] = {
        {"signed out", std::nullopt, true, true, false, later, false},
        {"core not attached", u"gateway://subscription"_s, false, true, false, later, false},
        {"download failed", u"gateway://subscription"_s, true, false, false, manual, true},
        {"applying threw", u"gateway://subscription"_s, true, true, true, manual, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        logged.clear();
        FakeRoles roles;
        roles.url = k.url;
        roles.attached = k.attached;
        roles.downloadWorks = k.downloadWorks;
        roles.applyThrows = k.applyThrows;
        EXPECT_EQ(QCoro::waitFor(autoFetchSubscription(roles)), k.notice);
        EXPECT_TRUE(roles.applied.empty());
        // filter keeps entries containing the prefix, and comparing with k.logs also fails a quiet
        // row that logs.
        EXPECT_EQ(!logged.filter(u"auto-fetch subscription failed: "_s).isEmpty(), k.logs)
            << logged.join(u'\n').toStdString();
    }
}

}  // namespace
