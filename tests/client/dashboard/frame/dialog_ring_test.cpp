// Every dialog the home pages and the pages the settings list pushes open,
// light and dark: each of its controls, once Tab reaches it, shows a ring
// that stands at least 3:1 against what is behind it.

#include "dialog_tour.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(DialogRing, EveryControlOfEveryDialogShowsARingThatStandsOut) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        int seen = 0;
        dialog_tour::lookAtEveryDialog(
            u"en"_s, dark,
            [](page_look::LookRig &rig, QQuickItem &dialog) {
                const QStringList faint = page_look::faintRings(rig, dialog);
                EXPECT_TRUE(faint.isEmpty()) << faint.join(u'\n').toStdString();
            },
            seen);
        EXPECT_GE(seen, 10);
    }
}
