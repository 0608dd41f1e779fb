/*
 * Checks the shape of generated ids and random strings over many samples, since their exact values
 * cannot be predicted.
 */
#include "common/utils.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

TEST(UtilsIds, TextIdIsMicrosecondsThenEightLetters) {
    const QRegularExpression shape(u"^\\d{16}[a-z]{8}$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = Utils::id();
        ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000);
}

TEST(UtilsIds, UuidV4HasVersionAndVariantDigits) {
    // The third group starts with the version, 4. The fourth starts with 8, 9, a or b because the
    // variant fixes its top two bits to 10.
    const QRegularExpression shape(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    for (int i = 0; i < 500; ++i) {
        const QString u = Utils::uuidV4();
        ASSERT_TRUE(shape.match(u).hasMatch()) << u.toStdString();
    }
}

TEST(UtilsIds, RandomStringLengthAndAlphabet) {
    for (int i = 0; i < 200; ++i) {
        const QString s = Utils::generateRandomString();
        ASSERT_GE(s.size(), 20);
        ASSERT_LE(s.size(), 200);
        for (QChar c : s) {
            // The bound of 128 matters because isLetterOrNumber also accepts letters outside
            // ASCII, such as é.
            const bool alnum = c.unicode() < 128 && (c.isLetterOrNumber());
            const bool cjk = c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
            ASSERT_TRUE(alnum || cjk) << int(c.unicode());
        }
    }
}
