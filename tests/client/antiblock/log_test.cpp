/*
 * Pins what may appear in log output: hosts, URLs and addresses are shortened to a recognisable
 * prefix, alone or inside free text. It also checks that messages reach the installed sink.
 */
#include "common/antiblock/log.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(GwLog, MasksHostsUrlsAndAddresses) {
    EXPECT_EQ(gwMaskHost(u" api.example.com "_s), u"api.***"_s);
    EXPECT_EQ(gwMaskHost(u""_s), u"***"_s);
    // Without a dot there is no first label to keep, so only one character survives.
    EXPECT_EQ(gwMaskHost(u"localhost"_s), u"l***"_s);
    EXPECT_EQ(gwMaskHost(u".hidden"_s), u".***"_s);
    EXPECT_EQ(gwMaskUrl(u"https://dns.example.net:8443/resolve?name=x"_s), u"https://dns.***"_s);
    // A numeric host in a URL is masked as a host name, leaving one octet where gwMaskIp leaves
    // two.
    EXPECT_EQ(gwMaskUrl(u"https://223.5.5.5/resolve"_s), u"https://223.***"_s);
    EXPECT_EQ(gwMaskUrl(u"not a url"_s), u"***"_s);
    EXPECT_EQ(gwMaskIp(u"10.1.2.3"_s), u"10.1.*.*"_s);
    EXPECT_EQ(gwMaskIp(u"2001:db8::1"_s), u"2001***"_s);
    EXPECT_EQ(gwMaskIp(u"::1"_s), u"***"_s);
}

TEST(GwLog, MasksAddressesAndHostsInsideErrorTexts) {
    const QString t = gwMaskText(u"bad response signature from 10.20.30.40 via api.example.com and 2001:db8::7"_s);
    EXPECT_FALSE(t.contains(u"30.40"_s));
    EXPECT_FALSE(t.contains(u"example"_s));
    EXPECT_FALSE(t.contains(u"db8::7"_s));
    EXPECT_TRUE(t.contains(u"10.20.*.*"_s)) << t.toStdString();
    EXPECT_TRUE(t.contains(u"api.***"_s)) << t.toStdString();
}

TEST(GwLog, SinkReceivesMessagesAndItsErrorsAreSwallowed) {
    QStringList seen;
    // The sink holds a reference to the local list, so it must be replaced before this test
    // returns.
    setGwLogSink([&](const QString &m) { seen.append(m); });
    gwLog(u"hello"_s);
    // Replacing the sink also explains why "again" is missing from the list checked below.
    setGwLogSink([](const QString &) { throw std::runtime_error("sink down"); });
    EXPECT_NO_THROW(gwLog(u"again"_s));
    setGwLogSink({});
    EXPECT_EQ(seen, QStringList{u"hello"_s});
}

}  // namespace
