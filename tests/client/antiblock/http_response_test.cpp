/*
 * Pins the conversion between raw HTTP/1.1 bytes and the client's structures in both directions.
 * Responses go through parseGwResponse, and the resulting body and headers are checked for
 * well-formed, truncated and malformed input; malformed input yields a partial or empty result.
 * Request heads built by AntiblockTransport::buildHead are compared byte for byte.
 */
#include "common/antiblock/http_response.h"
#include "common/antiblock/transport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(GwResponseParse, HeadersAndBody) {
    // An expected contentType of nullopt means the header must be absent, which is different from
    // present but empty.
    struct Row {
        const char *name;
        QByteArray raw;
        QByteArray body;
        std::optional<QString> contentType;
    };
    // The first line is not validated, which is why a bare "H" serves as a status line.
    // Content-Length can only shorten the body: 3 cuts "abcdef" to "abc", while 30 keeps all six
    // bytes. Chunk sizes are hexadecimal and anything after a semicolon is ignored, so "1a" takes
    // 26 letters. A size of "10" asks for 16 bytes, but only "short" follows, so that chunk is
    // dropped whole and the earlier "abc" is kept. The twenty-digit size does not fit in 64 bits
    // and ends the body the same way.
    const std::vector<Row> rows{
        {"no blank line: nothing", "HTTP/1.1 200 OK\r\nContent-Type: a\r\n", "", std::nullopt},
        {"status 500 is read like any other", "HTTP/1.1 500 X\r\nContent-Type: b\r\n\r\nbody", "body", u"b"_s},
        {"first duplicate wins, names fold case", "H\r\ncontent-TYPE: one\r\nContent-Type: two\r\n\r\n", "", u"one"_s},
        {"lines without colon or starting with one are skipped", "H\r\nnocolon\r\n: x\r\nContent-Type:  c \r\n\r\n", "",
         u"c"_s},
        {"shorter content-length cuts", "H\r\nContent-Length: 3\r\n\r\nabcdef", "abc", std::nullopt},
        {"longer content-length keeps the rest", "H\r\nContent-Length: 30\r\n\r\nabcdef", "abcdef", std::nullopt},
        {"negative content-length counts as absent", "H\r\nContent-Length: -1\r\n\r\nabcdef", "abcdef", std::nullopt},
        {"huge content-length counts as absent", "H\r\nContent-Length: 99999999999999999999999\r\n\r\nabc", "abc",
         std::nullopt},
        {"chunked with extension",
         "H\r\nTransfer-Encoding: Chunked\r\n\r\n3;x=y\r\nabc\r\n1a\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n",
         "abcabcdefghijklmnopqrstuvwxyz", std::nullopt},
        {"truncated last chunk is dropped", "H\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n10\r\nshort", "abc",
         std::nullopt},
        {"huge chunk size counts as truncated",
         "H\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\nffffffffffffffffffff\r\nxyz", "ab", std::nullopt},
        {"unparsable chunk size ends the body", "H\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\nzz\r\nxyz", "ab",
         std::nullopt},
    };
    for (const auto &row : rows) {
        const GwResponse r = parseGwResponse(row.raw);
        EXPECT_EQ(r.body, row.body) << row.name;
        EXPECT_EQ(r.header(u"Content-Type"_s), row.contentType) << row.name;
    }
}

// Header names fold case but this value does not. Parameters after text/html are accepted, and a
// missing header counts as not HTML.
TEST(GwResponseParse, HtmlDetectionIsCaseSensitiveOnTheValue) {
    EXPECT_TRUE(parseGwResponse("H\r\nContent-Type: text/html; charset=utf-8\r\n\r\n").isHtml());
    EXPECT_FALSE(parseGwResponse("H\r\nContent-Type: TEXT/HTML\r\n\r\n").isHtml());
    EXPECT_FALSE(parseGwResponse("H\r\n\r\n").isHtml());
}

TEST(GwRequestHead, OrderAndOwnHeadersOnly) {
    // Host and Content-Length are supplied by the caller on purpose: both must be dropped in
    // favour of the host argument and the length 12, because a second, conflicting Content-Length
    // would make the message framing ambiguous. The other headers keep their order and spelling.
    const GwHeaders headers{{u"content-type"_s, u"application/json"_s},
                            {u"Host"_s, u"evil"_s},
                            {u"x-ts"_s, u"1"_s},
                            {u"Content-Length"_s, u"999"_s}};
    const QByteArray head = AntiblockTransport::buildHead(u"/api/v1/login"_s, u"gw.example.com"_s, headers, 12);
    EXPECT_EQ(head, QByteArray("POST /api/v1/login HTTP/1.1\r\n"
                               "Host: gw.example.com\r\n"
                               "content-type: application/json\r\n"
                               "x-ts: 1\r\n"
                               "Content-Length: 12\r\n"
                               "Connection: close\r\n"
                               "Accept: */*\r\n"
                               "\r\n"));
}

}  // namespace
