#pragma once

// A warning a QML document raises at run time (a TypeError in a binding, a
// property read on null, an unknown property) leaves the page working in a
// test and ends up as a crash report on a user's machine. A test program that
// calls failOnQmlWarnings() before it runs its tests fails each test during
// which one was printed, with the warnings as its message.

#include <QString>

namespace pelko::testing {

// After InitGoogleTest (it adds a listener), before RUN_ALL_TESTS.
void failOnQmlWarnings();

// Whether a printed message comes from a QML document: it starts with the
// document's address and line ("qrc:/qt/qml/Pelko/X.qml:40: ...") or with
// the engine's stand-in for a document it could not name.
[[nodiscard]] bool isQmlWarning(const QString &message);

}  // namespace pelko::testing
