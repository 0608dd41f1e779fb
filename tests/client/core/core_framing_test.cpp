#include "core/line_splitter.h"
#include "core/peer_owner.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char *name;
    std::vector<QByteArray> chunks;
    std::vector<std::string> lines;  // including the text delivered at the end of input
};

class LineSplitterTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitterTable, CutsAtEveryLineBreakKind) {
    LineSplitter s;
    QList<QByteArray> got;
    for (const auto &c : GetParam().chunks) {
        auto out = s.feed(c);
        EXPECT_FALSE(out.error);
        got += out.lines;
    }
    got += s.finish();
    got.removeAll(QByteArray());  // empty lines are skipped by the link
    QList<QByteArray> want;
    for (const auto &l : GetParam().lines) want.push_back(QByteArray::fromStdString(l));
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineSplitterTable,
    ::testing::Values(SplitCase{"two in one read", {"a\nb\n"}, {"a", "b"}},
                      SplitCase{"one over reads", {"{\"a\"", ":1}", "\n"}, {"{\"a\":1}"}},
                      SplitCase{"crlf split", {"a\r", "\nb\r\n"}, {"a", "b"}},
                      SplitCase{"breaks inside later reads", {"ab", "c\nd", "e\nf", "\n"}, {"abc", "de", "f"}},
                      SplitCase{"lone cr", {"a\rb\r"}, {"a", "b"}},
                      SplitCase{"tail at end", {"a\nrest"}, {"a", "rest"}},
                      SplitCase{"utf8 split in a character", {"\xe4\xb8", "\xad\n"}, {"中"}},
                      SplitCase{"four bytes over three reads", {"a\xf0\x9f", "\x98", "\x80\n"}, {"a😀"}},
                      SplitCase{"long line then more in one read",
                                {QByteArray(70'000, 'x') + "\nb\r\nc", "d\n"},
                                {std::string(70'000, 'x'), "b", "cd"}},
                      SplitCase{"character cut short by the end", {"ab\xe4\xb8"}, {"ab"}}),
    [](const auto &info) {
        std::string n = info.param.name;
        for (auto &c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(LineSplitter, MalformedUtf8IsAnErrorNotAReplacement) {
    LineSplitter s;
    auto out = s.feed(QByteArray("ok\n\xff\xfe\n"));
    EXPECT_TRUE(out.error);
    EXPECT_TRUE(out.lines.isEmpty());
    out = s.feed("next\n");  // reading goes on
    EXPECT_EQ(out.lines, QList<QByteArray>{"next"});
}

// Each read ends with a malformed sequence, or with one that a later read
// makes malformed: that read is dropped, and reading goes on after it.
TEST(LineSplitter, MalformedSequencesAreErrorsWhereverTheyAre) {
    const std::vector<std::vector<QByteArray>> cases = {
        {"\xc0\xaf\n"},          // overlong
        {"\xed\xa0\x80\n"},      // a surrogate
        {"\xf4\x90\x80\x80\n"},  // above U+10FFFF
        {"\x80\n"},              // a continuation with no start
        {"\xe4\xb8", "x\n"},     // cut short by the next read
    };
    for (const auto &reads : cases) {
        LineSplitter s;
        for (size_t i = 0; i + 1 < reads.size(); ++i) EXPECT_FALSE(s.feed(reads[i]).error);
        const auto last = s.feed(reads.back());
        EXPECT_TRUE(last.error) << reads.back().toHex().toStdString();
        EXPECT_TRUE(last.lines.isEmpty());
        EXPECT_EQ(s.feed("next\n").lines, QList<QByteArray>{"next"});
        EXPECT_TRUE(s.finish().isEmpty());
    }
}

TEST(PeerOwner, FindsTheUidOfThePeerSocket) {
    const QByteArray table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
        "   1: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1001        0 2 1\n"
        "   2: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 3 1\n";
    EXPECT_EQ(PeerOwner::findOwner(table, 0xC350, 0x1F90), 1001u);
    EXPECT_EQ(PeerOwner::findOwner(table, 0xC351, 0x1F90), std::nullopt);
    EXPECT_EQ(PeerOwner::findOwner(table, 0x1F90, 0xC350), 1000u);
}

}  // namespace
