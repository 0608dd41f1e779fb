// What a reply's body may cost: the body is taken as it arrives and the cap
// holds while reading, so a sender faster than the client leaves the rest in
// the socket and the client's memory stays near the cap, whatever is sent.

#include "common/helper_address.h"
#include "common/request/http_client.h"
#include "support/resident_peak.h"
#include "support/streaming_server.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using pelko::testing::StreamedAnswer;
using pelko::testing::StreamingServer;

namespace {

constexpr qint64 MiB = 1 << 20;
// The client's own working memory beside the body (read buffer, Qt's network
// thread, this process's other allocations while it runs).
constexpr qint64 kSlack = 24 * MiB;

TEST(HttpClientBody, TheCapHoldsWhileTheBodyArrives) {
    const qint64 cap = 32 * MiB;
    struct Case {
        const char *name;
        qint64 bytes;
        bool announce;
        HttpFailure failure;
    };
    const Case cases[] = {
        {"a gigabyte without a length", 1024 * MiB, false, HttpFailure::tooLarge},
        {"a gigabyte announced", 1024 * MiB, true, HttpFailure::tooLarge},
        {"just under the cap", cap - MiB, true, HttpFailure::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamingServer server([&](const std::string &) { return StreamedAnswer{200, c.bytes, c.announce}; });
        HttpClient client({}, nullptr, HelperAddress::defaultPort);
        GetOptions options;
        options.maxBodyBytes = cap;
        const std::int64_t before = pelko::testing::resetResidentPeak();
        const HttpOutcome out =
            QCoro::waitFor(client.get(QUrl(QString::fromStdString(server.base() + "/big")), options));
        const std::int64_t peak = pelko::testing::residentPeakBytes();
        EXPECT_EQ(out.failure, c.failure) << out.error.toStdString();
        EXPECT_EQ(out.response.body.size(), c.failure == HttpFailure::none ? c.bytes : 0);
        EXPECT_LT(peak - before, cap + kSlack) << "peak grew by " << (peak - before) / MiB << " MiB";
    }
}

// A failure's text goes to the log: the address it names keeps its origin
// only, since a subscription's path holds its token.
TEST(HttpClientErrors, NameTheOriginOnly) {
    HttpClient client({}, nullptr, HelperAddress::defaultPort);
    const HttpOutcome out =
        QCoro::waitFor(client.get(QUrl(u"http://me:pa55@127.0.0.1:1/s/t0ken/sub?key=k3y"_s), GetOptions{}));
    ASSERT_EQ(out.failure, HttpFailure::other);
    for (const QString &secret : {u"pa55"_s, u"t0ken"_s, u"k3y"_s, u"me@"_s})
        EXPECT_FALSE(out.error.contains(secret)) << out.error.toStdString();
}

}  // namespace
