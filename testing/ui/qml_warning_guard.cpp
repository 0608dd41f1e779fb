#include "qml_warning_guard.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace pelko::testing {

namespace {

QtMessageHandler s_previous = nullptr;
QMutex s_mutex;
QStringList s_seen;

void record(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if ((type == QtWarningMsg || type == QtCriticalMsg) && isQmlWarning(message)) {
        const QMutexLocker lock(&s_mutex);
        s_seen.append(message);
    }
    if (s_previous) s_previous(type, context, message);
}

class QmlWarningListener final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override {
        const QMutexLocker lock(&s_mutex);
        s_seen.clear();
    }
    // Runs before the result printer's (gtest calls the end hooks in
    // reverse order), so the failure is on the test's own line.
    void OnTestEnd(const ::testing::TestInfo &) override {
        QStringList seen;
        {
            const QMutexLocker lock(&s_mutex);
            seen.swap(s_seen);
        }
        if (!seen.isEmpty()) ADD_FAILURE() << "QML warnings while the test ran:\n" << seen.join(u'\n').toStdString();
    }
};

}  // namespace

bool isQmlWarning(const QString &message) {
    static const QRegularExpression document(
        QStringLiteral(R"(^(?:(?:qrc|file):/\S*\.qml:\d+(?::\d+)?: |<Unknown File>: ))"));
    return document.match(message).hasMatch();
}

void failOnQmlWarnings() {
    s_previous = qInstallMessageHandler(record);
    // gtest owns its listeners and deletes them when it ends.
    ::testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<QmlWarningListener>().release());
}

}  // namespace pelko::testing
