// The register screen's flows over the panel facade and the stand-in
// gateway: the e-mail shape, the code's wait on a fake clock, the checks of a
// guest binding before anything is sent, and the already-registered text.

#include "antiblock/ops_fixture.h"
#include "common/panel/panel_api.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "views/register/panel_register_account.h"
#include "views/register/register_screen_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(EmailAddress, TheShapeTheRegisterScreenAccepts) {
    struct Case {
        const char *address;
        bool accepted;
    };
    const Case cases[] = {
        {"ann@example.test", true},        {"a.b+c-d_e@mail.example.co", true},
        {"ANN@EXAMPLE.ORG", true},         {"ann@localhost", false},      // no dot in the domain
        {"ann@example.c", false},                                         // one-letter last label
        {"ann smith@example.test", false},                                // a blank inside
        {"ann@exa mple.test", false},      {"ännä@example.test", false},  // \w is ASCII only
        {"ann@@example.test", false},      {"@example.test", false},
        {"ann@example.te5t", false},
    };
    // The address is decoded as UTF-8 so that the row with "ännä" is refused for its letters and
    // not for a garbled reading of its bytes.
    for (const auto &k : cases) EXPECT_EQ(isEmailAddress(QString::fromUtf8(k.address)), k.accepted) << k.address;
}

// Members are built in the order they are declared, whatever the initialiser list says: the clock
// before the model, the facade and account before the model that uses them, and the spy last
// because it connects to the model. The success callback writes to successes through this, so the
// counter is declared before the model and outlives it.
class RegisterFlowTest : public OpsTest {
protected:
    RegisterFlowTest()
        : client(gw, dir), panel(GatewayParts{client.transport, client.pool, client.client, client.prefs}),
          account(panel, client.client), model(account, [this] { ++successes; }),
          messages(&model, &RegisterScreenModel::message) {}

    // The base fixture comes up first. A failed init is fatal here, so the test body is skipped
    // instead of failing later for an unclear reason.
    void SetUp() override {
        OpsTest::SetUp();
        ASSERT_TRUE(QCoro::waitFor(client.client.init()).ok());
        client.table({QString::fromLatin1(kOk)});
    }
    // Waits for busy() to drop, which covers both a form refused on the spot and one that went to
    // the gateway. The ASSERT leaves only this helper; the calling test goes on.
    void submit(const QString &email, const QString &code, const QString &password, const QString &confirm) {
        model.submit(email, code, password, confirm, QString());
        ASSERT_TRUE(spinUntil([this] { return !model.busy(); }));
    }
    // The spy keeps earlier messages until it is cleared, so this may return the text of a
    // previous step. With none recorded it gives an empty string.
    [[nodiscard]] QString lastMessage() const {
        return messages.isEmpty() ? QString() : messages.last().at(0).toString();
    }

    // Made first: the model's countdown timer runs on it. It starts at the
    // real time, which the stand-in checks the requests' timestamps against.
    pelko::testing::FakeClock clock{QDateTime::currentDateTimeUtc()};
    OpsClient client;
    PanelApi panel;
    PanelRegisterAccount account;
    int successes = 0;
    RegisterScreenModel model;
    QSignalSpy messages;
};

TEST_F(RegisterFlowTest, TheCodeButtonWaitsSixtySecondsAfterASentCode) {
    model.sendCode(u"ann smith@example.test"_s);
    EXPECT_EQ(lastMessage(), u"Enter email address"_s);
    EXPECT_TRUE(requestsTo("/send-email-code").empty());

    // Blanks around the address are tolerated, unlike the one inside it above.
    model.sendCode(u" new@example.test "_s);
    ASSERT_TRUE(spinUntil([this] { return !model.sendingCode(); }));
    EXPECT_EQ(lastMessage(), u"Verification code sent, please check your email"_s);
    EXPECT_EQ(model.countdown(), 60);
    // Had this call been taken, the count would restart and a second request would show in the
    // total below.
    model.sendCode(u"new@example.test"_s);  // refused while counting
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(model.countdown(), 59);
    // 1 + 58 seconds have passed, so 60 - 59 = 1 is left; one more second ends the count, and
    // later ticks must not take it below 0.
    clock.advance(std::chrono::seconds(58));
    EXPECT_EQ(model.countdown(), 1);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(model.countdown(), 0);
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(model.countdown(), 0);
    EXPECT_EQ(requestsTo("/send-email-code").size(), 1u);

    // A refused request leaves the button ready at once.
    gw.configure({{"answers", {{"/send-email-code", {{"code", 4290}, {"msg", "too many"}}}}}});
    // The count has to be at 0 by now, or this call would be refused like the one made while
    // counting.
    model.sendCode(u"new@example.test"_s);
    ASSERT_TRUE(spinUntil([this] { return !model.sendingCode(); }));
    EXPECT_EQ(lastMessage(), u"too many"_s);
    EXPECT_EQ(model.countdown(), 0);
}

TEST_F(RegisterFlowTest, OnlyAGuestBindingChecksTheCodeAndTheLengthBeforeSending) {
    // A plain registration sends what it was given; the server decides.
    submit(u"new@example.test"_s, QString(), u"abc"_s, u"abc"_s);
    EXPECT_EQ(requestsTo("/register").size(), 1u);
    EXPECT_FALSE(model.guestBinding());
    EXPECT_EQ(successes, 0);

    client.signInAsGuest();
    struct Case {
        const char *name;
        QString code, password, confirm;
        QString text;  // empty: sent, and signed up
    };
    // The accepted row must stay last, since it ends the guest session the other rows need. Its
    // confirmation has a leading blank and still matches.
    const Case cases[] = {
        {"no code", QString(), u"12345678"_s, u"12345678"_s, u"Please enter the verification code"_s},
        {"seven characters", u"246810"_s, u"1234567"_s, u"1234567"_s, u"Password must be at least 8 characters"_s},
        {"mismatch", u"246810"_s, u"12345678"_s, u"12345679"_s, u"Passwords do not match"_s},
        {"eight characters", u"246810"_s, u"12345678"_s, u" 12345678"_s, QString()},
    };
    // The code is requested straight from the client, for the address the rows submit, so the
    // model's own countdown is not involved.
    QCoro::waitFor(client.client.sendEmailVerify(u"bound@example.test"_s));
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // The plain registration above left one /register request, which would otherwise fail the
        // last check of the first row.
        gw.clearRequests();
        messages.clear();
        submit(u"bound@example.test"_s, k.code, k.password, k.confirm);
        EXPECT_TRUE(model.guestBinding());
        if (k.text.isEmpty()) {
            EXPECT_EQ(requestsTo("/guest/bind").size(), 1u);
            // Counted over the whole test: the plain registration and the three refused rows added
            // nothing.
            EXPECT_EQ(successes, 1);
            EXPECT_FALSE(client.client.isGuestSession());
        } else {
            EXPECT_EQ(lastMessage(), k.text);
            EXPECT_TRUE(requestsTo("/guest/bind").empty());
        }
        EXPECT_TRUE(requestsTo("/register").empty());
    }
}

TEST_F(RegisterFlowTest, AnAlreadyRegisteredAddressHasItsOwnTextWhateverTheServerSays) {
    struct Case {
        const char *name;
        Json answer;
        QString text;
    };
    const Case cases[] = {
        {"4007", Json{{"code", 4007}, {"msg", "dup"}},
         u"This email is already registered. Sign in with it, or use another address."_s},
        {"another code: the server's text", Json{{"code", 4100}, {"msg", "closed"}}, u"closed"_s},
        {"another code without text", Json{{"code", 4100}, {"msg", ""}}, u"注册失败"_s},
    };
    // The spy is not cleared between rows; each expects a different text, so a message left from
    // the row before cannot pass.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        gw.configure({{"answers", {{"/register", k.answer}}}});
        submit(u"ann@example.test"_s, u"1"_s, u"pw"_s, u"pw"_s);
        EXPECT_EQ(lastMessage(), k.text);
        EXPECT_EQ(successes, 0);
    }
}

}  // namespace
