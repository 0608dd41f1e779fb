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
        EXPECT_TRUE(out.dropped.isEmpty());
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

// What a run of reads gives, the end of input included: the lines, and "X"
// where a line was dropped.
std::vector<std::string> splitAll(const std::vector<QByteArray> &reads) {
    LineSplitter s;
    std::vector<std::string> got;
    const auto take = [&](LineSplitter::Chunk chunk) {
        auto dropped = chunk.dropped.cbegin();
        for (qsizetype i = 0; i <= chunk.lines.size(); ++i) {
            for (; dropped != chunk.dropped.cend() && dropped->after == i; ++dropped) got.push_back("X");
            if (i < chunk.lines.size() && !chunk.lines[i].isEmpty()) got.push_back(chunk.lines[i].toStdString());
        }
        EXPECT_EQ(dropped, chunk.dropped.cend()) << "a drop placed after the last line";
    };
    for (const auto &r : reads) take(s.feed(r));
    for (const auto &l : s.finish()) got.push_back(l.toStdString());
    return got;
}

// A malformed sequence is an error, never replaced; it costs only its own line
// (the rest of it included, however many reads it takes), and every line
// before and after it is delivered in order.
TEST(LineSplitter, AMalformedLineIsDroppedAloneInItsPlace) {
    const std::string longLine(70'000, 'x');
    const struct {
        const char *name;
        std::vector<QByteArray> reads;
        std::vector<std::string> want;
    } cases[] = {
        {"bytes that are no character", {"ok\n\xff\xfe\n", "next\n"}, {"ok", "X", "next"}},
        {"overlong", {"a\n\xc0\xaf\nb\n"}, {"a", "X", "b"}},
        {"a surrogate", {"a\n\xed\xa0\x80\nb\n"}, {"a", "X", "b"}},
        {"above U+10FFFF", {"a\n\xf4\x90\x80\x80\nb\n"}, {"a", "X", "b"}},
        {"a continuation with no start", {"a\n\x80\nb\n"}, {"a", "X", "b"}},
        {"cut short by the next read", {"\xe4\xb8", "x\n", "next\n"}, {"X", "next"}},
        {"cut short by the break", {"a\xe4\xb8\nb\n"}, {"X", "b"}},
        {"the rest of the line comes later", {"a\nb\xff", "cc", "c\nd\n"}, {"a", "X", "d"}},
        {"its break split over reads", {"\xffx\r", "\nnext\n"}, {"X", "next"}},
        {"after a long line in one read", {QByteArray::fromStdString(longLine) + "\n\xff\nb\n"}, {longLine, "X", "b"}},
        {"a long malformed line", {QByteArray::fromStdString(longLine) + "\xff\nb\n"}, {"X", "b"}},
        {"two in a row", {"\xff\n\xfe\r\nc"}, {"X", "X", "c"}},
        {"an unfinished line at the end", {"a\n\xff tail"}, {"a", "X"}},
    };
    for (const auto &c : cases) EXPECT_EQ(splitAll(c.reads), c.want) << c.name;
}

// An overlong line is dropped once it passes the limit, and so is the rest of
// it: no fragment of it reads as a line.
TEST(LineSplitter, AnOverlongLineIsDroppedWithItsRest) {
    EXPECT_EQ(splitAll({"a\n", QByteArray(LineSplitter::maxLineBytes + 1, 'x'), "yyy\nnext\n"}),
              (std::vector<std::string>{"a", "X", "next"}));
}

// A read buffer is as large as the read asked for; once its lines are out it
// is let go rather than kept while the link idles.
TEST(LineSplitter, KeepsNoBufferOnceItsLinesAreOut) {
    LineSplitter splitter;
    QByteArray read;
    read.reserve(256 * 1024);
    read.append("{\"id\":1}\n{\"id\":2}\n");
    EXPECT_EQ(splitter.feed(std::move(read)).lines.size(), 2);
    EXPECT_EQ(splitter.heldBytes(), 0);

    QByteArray part;
    part.reserve(256 * 1024);
    part.append("{\"id\":3}\n{\"id\"");
    EXPECT_EQ(splitter.feed(std::move(part)).lines.size(), 1);
    EXPECT_GT(splitter.heldBytes(), 0);  // the start of a line waits for its rest
    const auto rest = splitter.feed(":4}\n");
    ASSERT_EQ(rest.lines.size(), 1);
    EXPECT_EQ(rest.lines.front(), "{\"id\":4}");
    EXPECT_EQ(splitter.heldBytes(), 0);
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
