/*
 * Checks how the service's log text comes about: bytes are read in pieces, cut into lines, tested
 * for valid UTF-8 and kept in a ring of limited length. The reader cases run through readAll,
 * which feeds a ChunkSource to the reader and returns the text of a fresh ring. Their expected
 * texts therefore carry the ring's own joining, with a blank line between two entries. The ring
 * and the UTF-8 check are also tested alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/hub/log_ring.h"
#include "service/hub/stderr_reader.h"
#include "service/hub/utf8.h"
#include "support/gcc_string_warnings.h"

namespace pelko::helper {
namespace {

// Each entry gets a line feed and another one separates it from the next. For "a", "" and "b" that
// is "a\n", "\n" and "b\n" joined by "\n", hence four line feeds between the letters.
TEST(LogRing, JoinsEntriesThatEachEndInALineFeed) {
    LogRing ring;
    EXPECT_EQ(ring.text(), "");
    ring.append("a");
    EXPECT_EQ(ring.text(), "a\n");
    ring.append("");
    ring.append("b");
    EXPECT_EQ(ring.text(), "a\n\n\n\nb\n");
}

TEST(LogRing, KeepsTheLastHundred) {
    LogRing ring;
    std::string expected;
    for (int i = 1; i <= 250; ++i) ring.append("line " + std::to_string(i));
    // Of 250 entries, 151 to 250 remain. The first of them has no separator in front, so the text
    // does not start with a line feed.
    PELKO_FALSE_STRING_WARNINGS_OFF  // GCC 12, see the header
        for (int i = 151; i <= 250; ++i) expected += (i == 151 ? "" : "\n") + ("line " + std::to_string(i) + "\n");
    PELKO_FALSE_STRING_WARNINGS_ON
    EXPECT_EQ(ring.text(), expected);
}

// Feeds the reader from fixed chunks, counting how much of it was consumed.
struct ChunkSource {
    std::vector<std::string> chunks;
    std::size_t next = 0;
    std::size_t consumed = 0;
    // Follows the convention of read(2): a count, or 0 at the end. A chunk larger than the buffer
    // is handed out over several calls, and an empty chunk also returns 0, which the reader takes
    // as the end.
    long read(char *buffer, std::size_t size) {
        if (next == chunks.size()) return 0;
        std::string &c = chunks[next];
        const std::size_t n = std::min(size, c.size());
        std::copy_n(c.data(), n, buffer);
        c.erase(0, n);
        if (c.empty()) ++next;
        consumed += n;
        return static_cast<long>(n);
    }
};

// The chunks are taken by value because the source erases what it has handed out.
std::string readAll(std::vector<std::string> chunks, std::size_t *consumed = nullptr) {
    ChunkSource source{std::move(chunks)};
    LogRing ring;
    readStderrLines([&](char *b, std::size_t s) { return source.read(b, s); }, ring);
    if (consumed != nullptr) *consumed = source.consumed;
    return ring.text();
}

TEST(StderrReader, SplitsLines) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"a\nb\n"}, "a\n\nb\n"},
        {{"a\r\nb\r\n"}, "a\n\nb\n"},  // CRLF stripped
        {{"a\r\r\n"}, "a\r\n"},        // only one CR goes
        {{"a\rb\n"}, "a\rb\n"},        // a CR inside stays
        {{"tail"}, "tail\n"},          // last line without LF kept
        {{"x\n", "ta", "il"}, "x\n\ntail\n"},
        {{"sp", "lit\n", "\n"}, "split\n\n\n"},  // an empty line is an entry
        {{""}, ""},
        {{std::string(20000, 'z') + "\n"}, std::string(20000, 'z') + "\n"},  // longer than the buffer
    };
    for (const auto &[chunks, expected] : cases) EXPECT_EQ(readAll(chunks), expected);
}

// The line with the bad byte and those after it are dropped, yet reading goes on: a child writing
// to a pipe that nobody empties would block.
TEST(StderrReader, StopsStoringAtInvalidUtf8ButDrainsToTheEnd) {
    std::vector<std::string> chunks{"good\n", "bad \xff\n", "later\n"};
    const std::string bulk(100000, 'y');
    chunks.push_back(bulk);
    chunks.push_back("\nlast");
    std::size_t consumed = 0;
    EXPECT_EQ(readAll(chunks, &consumed), "good\n");
    EXPECT_EQ(consumed, 5 + 6 + 6 + bulk.size() + 5);  // every byte was read
}

TEST(StderrReader, StopsAtAReadFailure) {
    LogRing ring;
    int calls = 0;
    readStderrLines(
        [&](char *b, std::size_t) -> long {
            // Two bytes come first, then a failure. The call count of 2 shows that the reader does
            // not try again, and the line read before the failure is kept.
            if (++calls == 1) {
                b[0] = 'a', b[1] = '\n';
                return 2;
            }
            return -1;
        },
        ring);
    EXPECT_EQ(ring.text(), "a\n");
    EXPECT_EQ(calls, 2);
}

TEST(Utf8, ValidAndInvalidForms) {
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80"));  // é 中 😀
    EXPECT_FALSE(isValidUtf8("\xff"));
    EXPECT_FALSE(isValidUtf8("\xc3"));              // cut short
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"));          // overlong
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));      // surrogate
    EXPECT_FALSE(isValidUtf8("\xf4\x90\x80\x80"));  // above U+10FFFF
    // A continuation byte with no lead byte before it.
    EXPECT_FALSE(isValidUtf8("\x80"));
}

}  // namespace
}  // namespace pelko::helper
