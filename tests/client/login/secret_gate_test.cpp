// The hidden gate: the pass phrase against its digest (exactly as typed, an
// empty entry never), and the gate's taps on a fake clock: seven quick ones
// open the prompt, taps while it is open count for nothing, and whatever the
// prompt's outcome the next prompt needs seven new taps.

#include "support/fake_clock.h"
#include "views/secret_gate/pass_phrase.h"
#include "views/secret_gate/secret_gate_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// SHA-256 of "open sesame".
const QString kDigest = u"41ef4bb0b23661e66301aac36066912dac037827b4ae63a7b1165a5aa93ed4eb"_s;

TEST(SecretGate, ThePassPhraseMatchesOnlyAsTyped) {
    // Nearly every row below builds on kDigest, so a mismatch here stops the test before the table
    // could give misleading results.
    ASSERT_EQ(passPhraseDigest(u"open sesame"_s), kDigest);
    struct Case {
        const char *name;
        QString entry;
        QString digest;
        bool matches;
    };
    // The empty row passes the digest of the empty text itself, so comparing digests alone would
    // match; only a rule against empty entries gives false. kDigest ends in "b", so left(63) plus
    // "c" keeps 64 characters and changes just the last.
    const Case cases[] = {
        {"the phrase", u"open sesame"_s, kDigest, true},
        {"an upper-case digest is taken in lower case", u"open sesame"_s, kDigest.toUpper(), true},
        {"case counts", u"Open sesame"_s, kDigest, false},
        {"a trailing space counts", u"open sesame "_s, kDigest, false},
        {"empty never matches", u""_s, passPhraseDigest(u""_s), false},
        {"a digest of another length", u"open sesame"_s, kDigest.left(63), false},
        {"the last digit differs", u"open sesame"_s, kDigest.left(63) + u"c"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(passPhraseMatches(c.entry, c.digest), c.matches);
    }
}

TEST(SecretGate, ThisBuildHasADigestOfItsOwn) {
    const QString digest = builtInGateDigest();
    // The value depends on the build, so only its form is checked: 32 bytes of SHA-256 make 64 hex
    // digits.
    EXPECT_EQ(digest.size(), 64);
    EXPECT_EQ(digest, digest.toLower());
}

TEST(SecretGate, SevenQuickTapsOpenThePromptAndItsOutcomeEndsTheSeries) {
    pelko::testing::FakeClock clock;
    SecretGateModel gate;
    gate.setDigest(kDigest);
    QSignalSpy unlocked(&gate, &SecretGateModel::unlocked);
    QSignalSpy rejected(&gate, &SecretGateModel::rejected);
    // The clock moves before each tap, so the gap also separates a call's first tap from the
    // previous call's last.
    const auto taps = [&](int n, std::chrono::milliseconds gap) {
        int opened = 0;
        for (int i = 0; i < n; ++i) {
            clock.advance(gap);
            if (gate.tap()) ++opened;
        }
        return opened;
    };

    EXPECT_EQ(taps(6, 4999ms), 0);
    // This tap counts as the first of the new series, so the five below make six and the next one
    // opens.
    EXPECT_EQ(taps(1, 5000ms), 0) << "a pause of 5 s starts the series anew";
    EXPECT_EQ(taps(5, 100ms), 0);
    EXPECT_EQ(taps(1, 100ms), 1);
    EXPECT_TRUE(gate.promptOpen());
    // Fourteen taps would complete two series if they counted.
    EXPECT_EQ(taps(14, 100ms), 0) << "taps while the prompt is open are ignored";

    EXPECT_FALSE(gate.check(u"open sesame "_s));
    gate.promptClosed(false);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(unlocked.count(), 0);
    // A single tap carried over from before the close would make the sixth one open the prompt.
    EXPECT_EQ(taps(6, 100ms), 0) << "the next prompt needs seven new taps";
    EXPECT_EQ(taps(1, 100ms), 1);
    EXPECT_TRUE(gate.check(u"open sesame"_s));
    gate.promptClosed(true);
    EXPECT_EQ(unlocked.count(), 1);
    EXPECT_FALSE(gate.promptOpen());
    gate.promptClosed(true);
    EXPECT_EQ(unlocked.count(), 1) << "a prompt closes once";
}

}  // namespace
