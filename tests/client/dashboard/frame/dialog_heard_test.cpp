// Every dialog the home pages and the pages the settings list pushes open, in
// English and in Persian: each text it shows is heard, and what the tree
// shows of it is where it is drawn. The palette dialog once drew its colour's
// code outside the tree.

#include "dialog_tour.h"

#include "support/quick_heard.h"
#include "support/quick_showing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(DialogHeard, EveryTextOfEveryDialogIsHeardWhereItIsShownInEachLanguage) {
    for (const QString &language : {u"en"_s, u"fa"_s}) {
        SCOPED_TRACE(language.toStdString());
        int seen = 0;
        dialog_tour::lookAtEveryDialog(
            language, false,
            [](page_look::LookRig &rig, QQuickItem &dialog) {
                const QStringList unheard = pelko::testing::quick::unheardTexts(dialog);
                EXPECT_TRUE(unheard.isEmpty()) << unheard.join(u'\n').toStdString();
                const QStringList wrong = pelko::testing::quick::falselyShown(rig.view, &dialog);
                EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
            },
            seen);
        EXPECT_GE(seen, 10);
    }
}
