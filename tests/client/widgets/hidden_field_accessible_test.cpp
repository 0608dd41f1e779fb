// What the accessibility layer answers for a text field that hides its text:
// every interface any reader can reach, by the tree or by its id (the bus
// serves every registered id), every text query and every edit request.
// Its own process: the program's text factory goes in before any Qt Quick
// engine exists, as main() does it.
#include "widgets/control_state_accessible.h"
#include "widgets/masked_text_accessible.h"

#include "support/quick_view.h"

#include <QAccessible>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace hidden_field {
namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// What was typed: two words, so a word or sentence boundary inside it would
// tell where the space is.
const QString kTyped = S("hunter2 pass. Word");

// Ends the test program when a call does not come back within its limit: a
// query that spins the UI thread is a failure with its name, not a run that
// hangs until the suite's own time limit.
class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds limit)
        : _what(std::move(what)), _thread([this, limit] {
              std::unique_lock lock(_mutex);
              if (_done.wait_for(lock, limit, [this] { return _finished; })) return;
              std::fprintf(stderr, "no answer within %lld s: %s\n", static_cast<long long>(limit.count()),
                           _what.c_str());
              std::fflush(stderr);
              std::_Exit(3);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(_mutex);
            _finished = true;
        }
        _done.notify_one();
        _thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::string _what;
    std::mutex _mutex;
    std::condition_variable _done;
    bool _finished = false;
    std::thread _thread;
};

class HiddenFieldAccessibleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // As main() does: the program's factories before the first engine.
        MaskedTextAccessible::install();
        ControlStateAccessible::install();
        QAccessible::setActive(true);
    }

    void load(const char *qml) {
        QFile file(dir.filePath(S("page.qml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(qml) > 0);
        file.close();
        view = pelko::testing::quick::showView(QUrl::fromLocalFile(file.fileName()), {}, {400, 300});
        ASSERT_NE(view->rootObject(), nullptr);
    }
    QQuickItem *find(const char *name) const { return pelko::testing::quick::findItem(view->rootObject(), S(name)); }
    // None for an item missing from the page.
    QAccessibleInterface *iface(const char *name) const { return QAccessible::queryAccessibleInterface(find(name)); }

    QTemporaryDir dir;
    std::unique_ptr<QQuickView> view;
};

// Fields as the program builds them: a field with the eye button inside it
// (the WebDAV form), one inside a named group (the sign-in box), one that
// shows nothing, and a bare TextInput.
const char *const kFields = R"(
import QtQuick
import QtQuick.Controls.Basic
Column {
    property bool hidden: true
    TextField {
        objectName: "withEye"; width: 300; Accessible.name: "Password"; placeholderText: "Password"
        echoMode: parent.hidden ? TextInput.Password : TextInput.Normal; passwordCharacter: "\u2022"
        Button { objectName: "eye"; anchors.right: parent.right; text: "Show"; Accessible.name: "Show" }
    }
    Item {
        width: 300; height: 50
        Accessible.role: Accessible.Grouping; Accessible.name: "Sign in"
        TextField {
            objectName: "inGroup"; width: 300; Accessible.name: "Password"
            echoMode: TextInput.Password; passwordCharacter: "\u2022"
        }
    }
    TextField { objectName: "noEcho"; width: 300; Accessible.name: "Phrase"; echoMode: TextInput.NoEcho }
    TextInput {
        objectName: "bare"; width: 300; height: 30; Accessible.role: Accessible.EditableText
        Accessible.name: "Code"; echoMode: TextInput.Password
    }
}
)";
const char *const kHiddenFields[] = {"withEye", "inGroup", "noEcho", "bare"};

void typeInto(QQuickItem *field) { field->setProperty("text", kTyped); }

// Every text an interface gives a reader, as one string to search.
QString everythingSaid(QAccessibleInterface *a) {
    QString out;
    for (const auto kind :
         {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help, QAccessible::Accelerator})
        out += a->text(kind) + u'\n';
    if (QAccessibleTextInterface *text = a->textInterface()) {
        out += text->text(0, text->characterCount()) + u'\n';
        out += text->text(0, 10000) + u'\n';
    }
    if (QAccessibleValueInterface *value = a->valueInterface()) out += value->currentValue().toString();
    return out;
}

// Every registered interface: the layer numbers them upwards from its first
// id, so a walk from there past the highest known id meets each of them.
void forEachRegistered(QAccessible::Id highest, const std::function<void(QAccessibleInterface *)> &visit) {
    const QAccessible::Id first = QAccessible::Id(INT_MAX) + 1;
    for (QAccessible::Id id = first; id <= highest + 200; ++id)
        if (QAccessibleInterface *a = QAccessible::accessibleInterface(id)) visit(a);
}

void forEachInTree(QAccessibleInterface *node, const std::function<void(QAccessibleInterface *)> &visit,
                   int depth = 0) {
    if (node == nullptr || depth > 60) return;
    visit(node);
    for (int i = 0; i < node->childCount(); ++i) forEachInTree(node->child(i), visit, depth + 1);
}

// No interface anyone can reach, through the tree or by number, says what
// was typed into a hidden field: not the field's own, not one kept behind
// it, not its children's.
TEST_F(HiddenFieldAccessibleTest, NoReachableInterfaceSaysTheTypedText) {
    load(kFields);
    QAccessible::Id highest = 0;
    for (const char *name : kHiddenFields) {
        typeInto(find(name));
        QAccessibleInterface *field = iface(name);
        ASSERT_NE(field, nullptr) << name;
        highest = std::max(highest, QAccessible::uniqueId(field));
    }
    // Readers walk the tree first: every node of it gets its interface.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(view.get());
    forEachInTree(window, [&](QAccessibleInterface *a) { highest = std::max(highest, QAccessible::uniqueId(a)); });

    int registered = 0;
    forEachRegistered(highest, [&](QAccessibleInterface *a) {
        ++registered;
        const QString said = everythingSaid(a);
        EXPECT_FALSE(said.contains(S("hunter")))
            << "interface " << QAccessible::uniqueId(a) << " of "
            << (a->object() ? a->object()->objectName().toStdString() : "") << " says " << said.toStdString();
    });
    EXPECT_GT(registered, 4);

    // Shown by the eye, the field reads as typed; hidden again, nothing does.
    view->rootObject()->setProperty("hidden", false);
    EXPECT_EQ(iface("withEye")->text(QAccessible::Value), kTyped);
    view->rootObject()->setProperty("hidden", true);
    forEachRegistered(highest, [&](QAccessibleInterface *a) {
        EXPECT_FALSE(everythingSaid(a).contains(S("hunter"))) << "interface " << QAccessible::uniqueId(a);
    });
}

// A reader moving by any unit in a hidden field gets an answer, made of the
// shown characters only, and no unit but the character splits the dots: a
// word or a sentence inside them would tell where the typed space is.
TEST_F(HiddenFieldAccessibleTest, EveryBoundaryKindAnswersOnAHiddenField) {
    load(kFields);
    const int n = int(kTyped.size());
    const QString dots(n, u'\u2022');
    struct Kind {
        QAccessible::TextBoundaryType boundary;
        const char *name;
    };
    const Kind kinds[] = {
        {QAccessible::CharBoundary, "character"},    {QAccessible::WordBoundary, "word"},
        {QAccessible::SentenceBoundary, "sentence"}, {QAccessible::ParagraphBoundary, "paragraph"},
        {QAccessible::LineBoundary, "line"},         {QAccessible::NoBoundary, "none"},
    };
    using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *, int *) const;
    struct Way {
        Query query;
        const char *name;
    };
    const Way ways[] = {{&QAccessibleTextInterface::textAtOffset, "at"},
                        {&QAccessibleTextInterface::textBeforeOffset, "before"},
                        {&QAccessibleTextInterface::textAfterOffset, "after"}};
    for (const char *name : {"withEye", "noEcho"}) {
        typeInto(find(name));
        QAccessibleTextInterface *text = iface(name)->textInterface();
        ASSERT_NE(text, nullptr) << name;
        const QString shown = std::string(name) == "noEcho" ? QString() : dots;
        ASSERT_EQ(text->characterCount(), shown.size()) << name;
        for (const Kind &kind : kinds) {
            for (const Way &way : ways) {
                for (const int offset : {0, 7, 8, n - 1, n, -1}) {
                    const std::string what =
                        std::string(name) + ": " + way.name + " " + kind.name + " at " + std::to_string(offset);
                    SCOPED_TRACE(what);
                    int start = -2;
                    int end = -2;
                    QString answer;
                    {
                        const Watchdog watchdog(what, std::chrono::seconds(20));
                        answer = (text->*way.query)(offset, kind.boundary, &start, &end);
                    }
                    EXPECT_FALSE(answer.contains(u'h')) << answer.toStdString();
                    // Nothing there (before the first unit, after the last) is -1, -1.
                    if (start == -1) {
                        EXPECT_EQ(end, -1);
                        EXPECT_TRUE(answer.isEmpty()) << answer.toStdString();
                        continue;
                    }
                    EXPECT_TRUE(0 <= start && start <= end && end <= shown.size()) << start << ".." << end;
                    EXPECT_EQ(answer, shown.mid(start, end - start)) << start << ".." << end;
                    if (shown.isEmpty() || kind.boundary == QAccessible::CharBoundary) continue;
                    // One unit over the whole field: no boundary where the space was.
                    if (!answer.isEmpty()) {
                        EXPECT_EQ(start, 0);
                        EXPECT_EQ(end, n);
                    }
                }
            }
        }
        // A character is one dot.
        int start = 0;
        int end = 0;
        if (!shown.isEmpty()) {
            EXPECT_EQ(text->textAtOffset(7, QAccessible::CharBoundary, &start, &end), S("\u2022"));
            EXPECT_EQ(start, 7);
            EXPECT_EQ(end, 8);
        }
    }
}

// The bus's cut, delete and insert requests come as a new value for the
// field: refused while it hides (they would write the dots into it, or
// reveal its length by what they remove), taken while it shows its text.
TEST_F(HiddenFieldAccessibleTest, EditRequestsAreRefusedWhileTheFieldHides) {
    load(kFields);
    for (const char *name : kHiddenFields) {
        SCOPED_TRACE(name);
        typeInto(find(name));
        QAccessibleInterface *field = iface(name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->editableTextInterface(), nullptr);
        for (const auto kind : {QAccessible::Value, QAccessible::Name, QAccessible::Description})
            field->setText(kind, S("\u2022\u2022\u2022"));
        EXPECT_EQ(find(name)->property("text").toString().toStdString(), kTyped.toStdString());
    }
    view->rootObject()->setProperty("hidden", false);
    iface("withEye")->setText(QAccessible::Value, S("pass. Word"));
    EXPECT_EQ(find("withEye")->property("text").toString().toStdString(), "pass. Word");
}

// The field's own interface stands where Qt Quick's stood: named, under the
// nearest named item (or the window), over the items heard inside it (the
// eye button), at the field's place, and taking the keyboard on SetFocus. A
// field that shows nothing has no characters, cursor or selection to count.
TEST_F(HiddenFieldAccessibleTest, AFieldKeepsItsPlaceInTheTreeAndTellsNoLength) {
    load(kFields);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(view.get());
    QAccessibleInterface *field = iface("withEye");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name), S("Password"));
    EXPECT_EQ(field->parent(), window);
    EXPECT_EQ(iface("inGroup")->parent()->text(QAccessible::Name), S("Sign in"));
    ASSERT_EQ(field->childCount(), 1);
    QAccessibleInterface *eye = field->child(0);
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->object(), find("eye"));
    EXPECT_EQ(eye->parent(), field);
    EXPECT_EQ(field->indexOfChild(eye), 0);
    const QPointF scene = find("withEye")->mapToScene(QPointF(0, 0));
    EXPECT_EQ(field->rect(), QRect(view->mapToGlobal(scene.toPoint()), QSize(300, int(find("withEye")->height()))));

    ASSERT_NE(field->actionInterface(), nullptr);
    EXPECT_EQ(field->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::setFocusAction()});
    field->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_TRUE(find("withEye")->hasActiveFocus());
    EXPECT_TRUE(field->state().focused);
    EXPECT_TRUE(field->state().passwordEdit);
    view->rootObject()->setProperty("hidden", false);
    EXPECT_FALSE(field->state().passwordEdit);

    QQuickItem *nothing = find("noEcho");
    typeInto(nothing);
    QMetaObject::invokeMethod(nothing, "select", Q_ARG(int, 2), Q_ARG(int, 9));
    QAccessibleTextInterface *text = iface("noEcho")->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 0);
    EXPECT_EQ(text->cursorPosition(), 0);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(text->characterRect(3), QRect());
    EXPECT_EQ(text->offsetAtPoint(iface("noEcho")->rect().center()), -1);
}

}  // namespace
}  // namespace hidden_field
