// Runs in its own program: it needs a registry that has not yet served "en".
#include "l10n/intl/intl_lookup.h"
#include "l10n/intl/messages_all.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

namespace {

// The registry remembers the catalogue found for the last name asked. A
// catalogue registered under another name can still serve that name (en_US is
// served by "en"), so the remembered "none" must not outlive the registration.
TEST(RegistryMemoryTest, RegistrationRenewsTheRememberedResult) {
    l10n::setCurrentLocaleName(S("en_US"));
    ASSERT_TRUE(initializeMessages(S("ja")));  // creates the registry with a catalogue that cannot serve en_US
    ASSERT_FALSE(registeredLocaleNames().contains(S("en")));
    EXPECT_EQ(l10n::messageForKey(S("built-in"), S("cancel")), S("built-in"));

    ASSERT_TRUE(initializeMessages(S("en")));
    EXPECT_EQ(l10n::messageForKey(S("built-in"), S("cancel")), S("Cancel"));
}

}  // namespace
