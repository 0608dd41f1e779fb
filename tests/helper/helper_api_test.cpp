// The helper's HTTP routes against the real service process and real engine
// children (the test child, whose digest the helper under test accepts).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "helper_fixture.h"
#include "service/hub/hub_settings.h"
#include "support/gcc_string_warnings.h"
#include "support/child_process.h"
#include "support/wait_until.h"
#include "support/tree_path.h"

namespace pelko::helper::testing {
namespace {

using pelko::testing::processAlive;
using pelko::testing::waitForProcessGone;
using pelko::testing::waitUntil;
using Clock = std::chrono::steady_clock;

constexpr const char *kText = "text/plain; charset=utf-8";

class HelperApi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(helper.start()) << helper.process().stderrText();
        digest = sha256Of(pelko::testing::treePath(HELPER_TEST_CHILD));
        ASSERT_EQ(digest.size(), 64u);
    }
    // Start, stop and logs are for the client or root; the suite runs as root.
    void requireRoot() {
        if (!isRoot()) GTEST_SKIP() << "needs root: start, stop and logs only answer the client or root";
    }
    std::string refusal(const std::string &computed) const {
        return "The SHA256 hash of the program requesting execution is: " + computed +
               ". The helper program only allows execution of applications with the SHA256 hash: " + digest + ".";
    }

    HelperUnderManager helper;
    std::string digest;
};

TEST_F(HelperApi, PingAnswersTheDigestOnAnyPingPath) {
    for (const char *target : {"/ping", "/ping/", "/ping/more?x=1"}) {
        const auto r = helper.request("GET", target);
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, 200) << target;
        EXPECT_EQ(r->body, digest) << target;
        EXPECT_EQ(r->header("Content-Type"), kText);
    }
    for (const char *method : {"GET", "POST"}) {
        for (const char *target : {"/PING", "/pingx", "/", "/other"}) {
            const auto r = helper.request(method, target);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 404) << method << ' ' << target;
            EXPECT_EQ(r->body, "") << target;
        }
    }
}

TEST_F(HelperApi, KeepsTheConnectionOpenBetweenRequests) {
    pelko::testing::HttpConnection c;
    ASSERT_TRUE(c.connect(helper.port()));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(c.send(pelko::testing::buildRequest("GET", "/ping", helper.port())));
        const auto r = c.readResponse(5s);
        ASSERT_TRUE(r) << "request " << i;
        EXPECT_EQ(r->body, digest);
    }
}

TEST_F(HelperApi, LogsAndStopBeforeAnythingRan) {
    requireRoot();
    const auto logs = helper.request("GET", "/logs");
    ASSERT_TRUE(logs);
    EXPECT_EQ(logs->status, 200);
    EXPECT_EQ(logs->body, "");
    EXPECT_EQ(logs->header("Content-Type"), "text/plain");
    const auto stop = helper.request("POST", "/stop");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, 200);
    EXPECT_EQ(stop->body, "");
    EXPECT_EQ(stop->header("Content-Type"), kText);
}

TEST_F(HelperApi, StartRunsTheChildWithOneArgumentAndKeepsItsStderr) {
    requireRoot();
    // CRLF loses both characters; a last line without a line feed written just
    // before the child ends is kept.
    helper.script("7001", "err first\nraw 7365636f6e640d0a\nraw 6c617374\nexit 0\n");
    const auto r = helper.startChild("7001");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(r->header("Content-Type"), kText);
    ASSERT_TRUE(helper.waitForChild("7001"));
    EXPECT_EQ(helper.childDir().read("7001.argv"), "1\n7001\n");
    // It runs under its program's name (as far as the system keeps of it).
    std::ifstream comm("/proc/" + std::to_string(helper.childPids("7001").front()) + "/comm");
    std::string name;
    std::getline(comm, name);
    EXPECT_EQ(name, std::filesystem::path(HELPER_TEST_CHILD).filename().string().substr(0, 15));
    EXPECT_TRUE(helper.waitForLogs("first\n\nsecond\n\nlast\n")) << helper.logs();
}

TEST_F(HelperApi, RingKeepsTheLastHundredLines) {
    requireRoot();
    helper.script("7002", "lines 101 L\n");
    ASSERT_EQ(helper.startChild("7002")->body, "");
    std::string expected;
    PELKO_FALSE_STRING_WARNINGS_OFF  // GCC 12, see the header
        for (int i = 2; i <= 101; ++i) expected += (i == 2 ? "" : "\n") + ("L" + std::to_string(i) + "\n");
    PELKO_FALSE_STRING_WARNINGS_ON
    EXPECT_TRUE(helper.waitForLogs(expected)) << helper.logs();
}

TEST_F(HelperApi, AnotherBinaryIsRefusedAndTheRunningChildKeepsRunning) {
    requireRoot();
    ASSERT_EQ(helper.startChild("7003")->body, "");
    ASSERT_TRUE(helper.waitForChild("7003"));
    const int running = helper.childPids("7003").front();

    const auto other = helper.childDir().write("other-engine", "#!/bin/sh\nexit 0\n");
    ::chmod(other.c_str(), 0755);
    const auto refused = helper.startChild("7004", other.string());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 200);
    EXPECT_EQ(refused->body, refusal(sha256Of(other)));

    const auto missing = helper.startChild("7005", (helper.childDir() / "no-such-file").string());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->body, refusal(""));
    EXPECT_NE(missing->body.find("is: . The helper program"), std::string::npos);

    // Nothing is awaited here: the window shows that neither refusal stops the
    // running child or starts another one a moment later.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(processAlive(running));
    EXPECT_TRUE(helper.childPids("7004").empty());
    EXPECT_EQ(helper.logs(), "");  // refusals are not logged
}

TEST_F(HelperApi, MalformedStartRequestsAreRefusedAndTouchNothing) {
    requireRoot();
    ASSERT_EQ(helper.startChild("7006")->body, "");
    ASSERT_TRUE(helper.waitForChild("7006"));
    const int running = helper.childPids("7006").front();
    const std::string child = pelko::testing::treePath(HELPER_TEST_CHILD);
    struct Case {
        const char *name;
        std::vector<std::string> headers;
        std::string body;
        int status;
        std::string bodyStart;
    };
    const std::string deserialize = "Request body deserialize error: ";
    const Case cases[] = {
        {"bad JSON", {}, "{\"path\":", 400, deserialize + "parse error"},
        {"duplicate member",
         {},
         "{\"path\":\"" + child + "\",\"path\":\"x\",\"arg\":\"7100\"}",
         400,
         deserialize + "duplicate field \"path\""},
        {"wrong type", {}, "{\"path\":\"" + child + "\",\"arg\":7100}", 400, deserialize + "invalid type: integer"},
        {"trailing text", {}, startBody(child, "7100") + " x", 400, deserialize + "parse error"},
        {"wrong-length array",
         {},
         "[\"" + child + "\"]",
         400,
         deserialize + "invalid length 1, expected struct StartParams with 2 elements"},
        {"missing arg",
         {},
         "{\"path\":\"" + child + "\"}",
         400,
         deserialize + "missing field \"arg\" in struct StartParams"},
        {"empty body", {"Content-Type: application/json"}, "", 400, deserialize + "unexpected end of input"},
        {"arg not a port",
         {},
         startBody(child, "--config=/etc/shadow"),
         400,
         deserialize + "invalid value: \"arg\" must be a decimal port number from 1 to 65535"},
        {"text/plain",
         {"Content-Type: text/plain"},
         startBody(child, "7100"),
         415,
         "The request's content-type is not supported"},
        {"unparsable type",
         {"Content-Type: json"},
         startBody(child, "7100"),
         415,
         "The request's content-type is not supported"},
    };
    for (const auto &c : cases) {
        const auto r = helper.request("POST", "/start", c.headers, c.body);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, c.status) << c.name;
        EXPECT_TRUE(r->body.starts_with(c.bodyStart)) << c.name << ": " << r->body;
        EXPECT_EQ(r->header("Content-Type"), kText) << c.name;
    }
    EXPECT_TRUE(processAlive(running));
    EXPECT_TRUE(helper.childPids("7100").empty());

    // Accepted forms: the array, and no Content-Type at all.
    auto r = helper.request("POST", "/start", {"Content-Type: Application/JSON; charset=utf-8"},
                            "[\"" + child + "\",\"7101\"]");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "");
    EXPECT_TRUE(helper.waitForChild("7101"));
    r = helper.request("POST", "/start", {}, startBody(child, "7102"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "");
    EXPECT_TRUE(helper.waitForChild("7102"));
}

TEST_F(HelperApi, OversizedBodyIsARequestBodyReadError) {
    const auto r = helper.request("POST", "/start", {}, std::string(70 * 1024, ' '));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(r->body, "Request body read error: body limit exceeded");
}

TEST_F(HelperApi, StopEndsTheChild) {
    requireRoot();
    ASSERT_EQ(helper.startChild("7007")->body, "");
    ASSERT_TRUE(helper.waitForChild("7007"));
    const int pid = helper.childPids("7007").front();
    const auto r = helper.request("POST", "/stop");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "");
    EXPECT_TRUE(waitForProcessGone(pid, 2s));  // already reaped when /stop answered
    EXPECT_EQ(helper.request("POST", "/stop")->body, "");
}

TEST_F(HelperApi, StartWhileRunningEndsTheOldChildFirst) {
    requireRoot();
    ASSERT_EQ(helper.startChild("7008")->body, "");
    ASSERT_TRUE(helper.waitForChild("7008"));
    const int first = helper.childPids("7008").front();
    ASSERT_EQ(helper.startChild("7009")->body, "");
    EXPECT_FALSE(processAlive(first));  // gone before the reply
    ASSERT_TRUE(helper.waitForChild("7009"));
    EXPECT_TRUE(processAlive(helper.childPids("7009").front()));
}

TEST_F(HelperApi, OverlappingStartsLeaveExactlyOneTrackedChild) {
    requireRoot();
    std::vector<std::thread> callers;
    for (int i = 0; i < 6; ++i) callers.emplace_back([this, i] { (void)helper.startChild(std::to_string(7200 + i)); });
    for (auto &t : callers) t.join();
    // A child killed by a later start before it ran may never record itself;
    // every child that did run is counted.
    auto recorded = [&] {
        std::vector<int> pids;
        for (int i = 0; i < 6; ++i)
            for (const int pid : helper.childPids(std::to_string(7200 + i))) pids.push_back(pid);
        return pids;
    };
    auto aliveCount = [](const std::vector<int> &pids) {
        int alive = 0;
        for (const int pid : pids) alive += processAlive(pid) ? 1 : 0;
        return alive;
    };
    waitUntil([&] { return aliveCount(recorded()) > 0; }, 5s);
    // Not a wait for anything: the window gives a stray second child the time
    // to show up, so that the count below would see it.
    std::this_thread::sleep_for(300ms);
    const auto pids = recorded();
    EXPECT_EQ(aliveCount(pids), 1);
    ASSERT_EQ(helper.request("POST", "/stop")->body, "");
    for (const int pid : pids) EXPECT_TRUE(waitForProcessGone(pid, 2s)) << pid;
}

TEST_F(HelperApi, InvalidUtf8StopsTheLogButTheChildKeepsWriting) {
    requireRoot();
    // ~200 KB after the bad line: far more than a pipe holds, so a reader that
    // stopped reading would block or kill the child before it reaches "touch".
    helper.script("7010",
                  "err good\nraw 6261642dff0a\nerr hidden\nlines 3000 filler-line-of-some-length-to-fill-the-pipe-\n"
                  "touch survived\n");
    ASSERT_EQ(helper.startChild("7010")->body, "");
    ASSERT_TRUE(helper.waitForChild("7010"));
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(helper.childDir() / "survived"); }, 10s));
    EXPECT_TRUE(processAlive(helper.childPids("7010").front()));
    EXPECT_EQ(helper.logs(), "good\n");
}

TEST_F(HelperApi, SpawnFailureIsAnsweredAndLogged) {
    requireRoot();
    // The same bytes (so the digest matches) without any execute permission.
    const auto copy = helper.childDir() / "not-executable";
    std::filesystem::copy_file(pelko::testing::treePath(HELPER_TEST_CHILD), copy);
    ::chmod(copy.c_str(), 0644);
    const auto r = helper.startChild("7011", copy.string());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "Permission denied (os error 13)");
    EXPECT_EQ(helper.logs(), "Permission denied (os error 13)\n");
}

TEST_F(HelperApi, WebPagesAndForeignHostsAreRefused) {
    const std::string ownHost = "Host: 127.0.0.1:" + std::to_string(helper.port());
    struct Case {
        const char *name;
        std::string target;
        std::vector<std::string> headers;
    };
    const Case cases[] = {
        {"origin on ping", "/ping", {ownHost, "Origin: http://evil.example"}},
        {"origin on stop", "/stop", {ownHost, "Origin: null"}},
        {"foreign host", "/ping", {"Host: evil.example:" + std::to_string(helper.port())}},
        {"foreign host on start", "/start", {"Host: evil.example"}},
        {"no host", "/ping", {}},
    };
    for (const auto &c : cases) {
        std::string raw = "POST " + c.target + " HTTP/1.1\r\n";
        for (const auto &h : c.headers) raw += h + "\r\n";
        raw += "Content-Length: 0\r\n\r\n";
        const auto r = pelko::testing::httpExchange(helper.port(), raw);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, 403) << c.name;
        EXPECT_EQ(r->body, "") << c.name;
    }
    const auto local = helper.request("GET", "/ping", {});
    EXPECT_EQ(local->status, 200);
}

// Each route answers its own method alone, whatever the content type: a
// download (always a GET) can reach neither start nor stop, and a form cannot
// read the logs.
TEST_F(HelperApi, EachRouteAnswersOnlyItsOwnMethod) {
    requireRoot();
    ASSERT_EQ(helper.startChild("7400")->body, "");
    ASSERT_TRUE(helper.waitForChild("7400"));
    const int running = helper.childPids("7400").front();
    const std::string start = startBody(pelko::testing::treePath(HELPER_TEST_CHILD), "7401");

    struct Route {
        const char *target;
        const char *method;
    };
    const Route routes[] = {{"/ping", "GET"}, {"/logs", "GET"}, {"/start", "POST"}, {"/stop", "POST"}};
    const char *methods[] = {"GET", "POST", "PUT", "DELETE", "PATCH", "OPTIONS", "HEAD"};
    const std::vector<std::vector<std::string>> contentTypes = {
        {}, {"Content-Type: application/json"}, {"Content-Type: text/plain"}};
    for (const auto &route : routes) {
        for (const char *method : methods) {
            if (std::string_view(method) == route.method) continue;
            for (const auto &type : contentTypes) {
                const std::string name = std::string(method) + ' ' + route.target + (type.empty() ? "" : " " + type[0]);
                const auto r = helper.request(method, route.target + std::string("?x=1"), type, start);
                ASSERT_TRUE(r) << name;
                EXPECT_EQ(r->status, 405) << name;
                EXPECT_EQ(r->header("Allow"), route.method) << name;
                EXPECT_EQ(r->body, "") << name;
            }
        }
    }
    // None of them touched the engine.
    EXPECT_TRUE(processAlive(running));
    EXPECT_TRUE(helper.childPids("7401").empty());

    // The own method keeps its answers; only start looks at the content type.
    const std::string missing = startBody((helper.childDir() / "no-such-file").string(), "7402");
    for (const auto &type : contentTypes) {
        const std::string name = type.empty() ? "no type" : type[0];
        const bool json = type.empty() || type[0].ends_with("json");
        EXPECT_EQ(helper.request("GET", "/ping", type, {})->body, digest) << name;
        const auto logs = helper.request("GET", "/logs", type, {});
        EXPECT_EQ(logs->status, 200) << name;
        EXPECT_EQ(logs->header("Content-Type"), "text/plain") << name;
        const auto refused = helper.request("POST", "/start", type, missing);
        EXPECT_EQ(refused->status, json ? 200 : 415) << name;
        EXPECT_EQ(refused->body, json ? refusal("") : "The request's content-type is not supported") << name;
    }
    EXPECT_TRUE(processAlive(running));
    const auto stop = helper.request("POST", "/stop", {"Content-Type: text/plain"}, {});
    EXPECT_EQ(stop->status, 200);
    EXPECT_EQ(stop->body, "");
    EXPECT_TRUE(waitForProcessGone(running, 2s));
}

// A sparse file, so the test writes nothing: its size alone must refuse it.
std::filesystem::path sparseFile(const pelko::testing::TempDir &dir, const std::string &name, std::uintmax_t size) {
    const auto path = dir.write(name, "");
    std::filesystem::resize_file(path, size);
    return path;
}

TEST_F(HelperApi, AProgramFileOverTheBoundIsRefusedAtOnceWhilePingAnswers) {
    requireRoot();
    const auto justOver = sparseFile(helper.childDir(), "just-over", kMaxProgramFileBytes + 1);
    const auto huge = sparseFile(helper.childDir(), "huge", std::uintmax_t(1) << 40);
    const auto started = Clock::now();
    EXPECT_EQ(helper.startChild("7410", justOver.string())->body, refusal(""));
    EXPECT_LT(Clock::now() - started, 1s) << "the file was read";

    std::vector<std::future<std::optional<pelko::testing::HttpResponse>>> starts;
    for (int i = 0; i < 8; ++i)
        starts.push_back(std::async(std::launch::async, [&] { return helper.startChild("7411", huge.string()); }));
    for (int i = 0; i < 5; ++i) {
        const auto before = Clock::now();
        const auto ping = pelko::testing::httpExchange(helper.port(),
                                                       pelko::testing::buildRequest("GET", "/ping", helper.port()), 2s);
        ASSERT_TRUE(ping) << "ping " << i << " not answered under eight starts of a huge file";
        EXPECT_EQ(ping->body, digest);
        EXPECT_LT(Clock::now() - before, 1s);
    }
    for (auto &start : starts) {
        ASSERT_EQ(start.wait_for(5s), std::future_status::ready) << "a huge file is being read";
        const auto r = start.get();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, refusal(""));
    }
}

// Files under the bound are copied and hashed on the caller gate's workers, one
// start of an account after another, so however many are asked for, the
// threads that answer ping stay free: a ping
// waits far less than a single digest takes (on request threads, a ping would
// wait for a whole digest).
TEST_F(HelperApi, PingDoesNotWaitForDigests) {
    requireRoot();
    const auto big = sparseFile(helper.childDir(), "big", 192ull << 20);
    const auto bigDigest = sha256Of(big);
    // More than there are request threads.
    const unsigned count = std::max(2u, std::thread::hardware_concurrency()) + 1;
    std::atomic<unsigned> answered = 0;
    std::atomic<long long> firstAnswerMs = -1;
    const auto begun = Clock::now();
    std::vector<std::future<std::string>> starts;
    for (unsigned i = 0; i < count; ++i) {
        starts.push_back(std::async(std::launch::async, [&] {
            const auto r = helper.startChild("7420", big.string());
            long long none = -1;
            firstAnswerMs.compare_exchange_strong(
                none, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun).count());
            ++answered;
            return r ? r->body : std::string("<no reply>");
        }));
    }
    std::this_thread::sleep_for(50ms);  // the starts are on their way
    std::chrono::milliseconds slowestPing{0};
    int pings = 0;
    while (answered < count) {
        const auto before = Clock::now();
        const auto ping = pelko::testing::httpExchange(
            helper.port(), pelko::testing::buildRequest("GET", "/ping", helper.port()), 15s);
        ASSERT_TRUE(ping);
        slowestPing =
            std::max(slowestPing, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before));
        ++pings;
        std::this_thread::sleep_for(20ms);
    }
    for (auto &start : starts) EXPECT_EQ(start.get(), refusal(bigDigest));
    ASSERT_GT(pings, 0);
    EXPECT_LT(slowestPing.count() * 2, firstAnswerMs.load())
        << "the slowest ping took " << slowestPing.count() << " ms, the first digest " << firstAnswerMs << " ms";
}

}  // namespace
}  // namespace pelko::helper::testing
