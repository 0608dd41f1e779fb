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
    QStringList got;
    for (const auto &c : GetParam().chunks) {
        auto out = s.feed(c);
        EXPECT_FALSE(out.error);
        got += out.lines;
    }
    got += s.finish();
    got.removeAll(QString());  // empty lines are skipped by the link
    QStringList want;
    for (const auto &l : GetParam().lines) want.push_back(QString::fromStdString(l));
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
                      SplitCase{"utf8 split in a character", {"\xe4\xb8", "\xad\n"}, {"中"}}),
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
    EXPECT_EQ(out.lines, QStringList{QStringLiteral("next")});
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
