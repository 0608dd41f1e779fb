// The program's file dialogs, made as the shell makes them, over the Qt
// Quick modules of the system: with every part there a dialog opens and a
// dismissal is a cancel; without the folder view Qt Quick's own dialog needs
// (a machine missing that package), or without the dialogs' module at all,
// an ask ends at once as a failure, which the picker turns into an error its
// caller shows, and the scratch copy of a save is removed.

#include "common/desktop_hooks/picker.h"
#include "l10n/app_localizations.h"
#include "platform/desktop/linux/quick_file_dialogs.h"
#include "support/event_loop.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// An import folder holding the system's QML modules but `left out`.
QString importsWithout(const pelko::testing::TempDir &dir, const QStringList &leftOut) {
    const QDir system(QLibraryInfo::path(QLibraryInfo::QmlImportsPath));
    const std::filesystem::path folder = dir / "qml";
    std::filesystem::create_directories(folder);
    for (const QString &entry : system.entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
        if (leftOut.contains(entry)) continue;
        std::filesystem::create_symlink(system.filePath(entry).toStdString(), folder / entry.toStdString());
    }
    return QString::fromStdString(folder.string());
}

QObject *shownDialog(QQuickWindow &window) {
    for (QObject *o : window.findChildren<QObject *>())
        if (o->inherits("QQuickFileDialogImpl") && o->property("visible").toBool()) return o;
    return nullptr;
}

// First: a module's types stay registered in the process once loaded, so a
// module left out of the import folder is missing only until some engine has
// loaded it.
TEST(QuickFileDialogs, ADialogThatCannotLoadIsAFailureTheCallerShows) {
    struct Case {
        const char *name;
        QStringList leftOut;
    };
    const QList<Case> cases{
        {"no dialogs module", {u"Qt"_s, u"QtQuick"_s}},
        {"no folder view for Qt Quick's dialog", {u"Qt"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pelko::testing::TempDir dir;
        QQmlEngine engine;
        engine.setImportPathList({importsWithout(dir, c.leftOut)});
        QQuickWindow window;
        window.resize(760, 760);
        window.show();
        QuickFileDialogs dialogs(engine, &window);

        auto asking = dialogs.openFile(QDir::tempPath(), {});
        ASSERT_TRUE(spinUntil([&] { return asking.isReady(); }, 5s)) << "the ask must not wait for ever";
        const FileChoice choice = takeFinished(asking);
        ASSERT_FALSE(choice.ok());
        EXPECT_FALSE(choice.error().reason.isEmpty());

        // Through the picker: an error for the caller, the scratch copy gone.
        Picker picker(dialogs, QDir::tempPath());
        const QString scratch = QString::fromStdString((dir / "scratch.log").string());
        QFile file(scratch);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        auto saving = picker.saveFileWithPath(u"pelko.log"_s, scratch);
        ASSERT_TRUE(spinUntil([&] { return saving.isReady(); }, 5s));
        try {
            (void)takeFinished(saving);
            ADD_FAILURE() << "no error";
        } catch (const PickerError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), AppLocalizations().fileDialogUnavailable());
        }
        EXPECT_FALSE(QFile::exists(scratch));
    }
}

TEST(QuickFileDialogs, ADialogOpensAndADismissalIsACancel) {
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(760, 760);
    window.show();
    QuickFileDialogs dialogs(engine, &window);
    auto asking = dialogs.saveFile(QDir::tempPath(), u"pelko.log"_s);
    QObject *dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = shownDialog(window)) != nullptr; }, 5s));
    EXPECT_FALSE(asking.isReady());
    QMetaObject::invokeMethod(dialog, "reject");
    ASSERT_TRUE(spinUntil([&] { return asking.isReady(); }, 5s));
    const FileChoice choice = takeFinished(asking);
    ASSERT_TRUE(choice.ok());
    EXPECT_FALSE(choice.value().has_value());
}

// The save dialog as a user meets it: its accepting button says "Save", and
// a name typed over the suggested one is the file chosen, in the folder shown.
TEST(QuickFileDialogs, ASaveTakesTheTypedNameUnderASaveButton) {
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(760, 760);
    window.show();
    pelko::testing::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    QuickFileDialogs dialogs(engine, &window);
    auto asking = dialogs.saveFile(folder, u"pelko.log"_s);
    QObject *dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = shownDialog(window)) != nullptr; }, 5s));

    auto *field = dialog->findChild<QQuickItem *>(u"fileNameTextField"_s);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->property("text").toString(), u"pelko.log"_s);
    QObject *accept = nullptr;
    QStringList labels;
    for (QObject *o : dialog->findChildren<QObject *>()) {
        if (!o->inherits("QQuickAbstractButton") || !o->parent() || !o->parent()->inherits("QQuickDialogButtonBox"))
            continue;
        labels << o->property("text").toString();
        if (o->property("text").toString() != u"Cancel"_s) accept = o;
    }
    labels.sort();
    EXPECT_EQ(labels, (QStringList{u"Cancel"_s, u"Save"_s}));
    ASSERT_NE(accept, nullptr);

    // Typed as a user types: the field takes the keyboard, the old name goes.
    window.requestActivate();
    field->forceActiveFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }, 5s));
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    for (const char c : std::string("mine.txt")) QTest::keyClick(&window, c);
    ASSERT_EQ(field->property("text").toString(), u"mine.txt"_s);
    QMetaObject::invokeMethod(accept, "clicked");
    ASSERT_TRUE(spinUntil([&] { return asking.isReady(); }, 5s));
    const FileChoice choice = takeFinished(asking);
    ASSERT_TRUE(choice.ok());
    EXPECT_EQ(choice.value(), std::optional<QString>(QDir(folder).filePath(u"mine.txt"_s)));
}

}  // namespace
