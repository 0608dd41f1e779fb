// The logs page's export through the controller: "Export Success" only when
// a place was chosen, nothing when the dialog was cancelled, a failure shown
// under the export's title; no scratch file left in any case.

#include "common/app_path.h"
#include "common/desktop_hooks/picker.h"
#include "controller/logs_controller_ext.h"
#include "l10n/app_localizations.h"
#include "controller/controller_fixture.h"
#include "platform/desktop/file_dialogs.h"
#include "views/logs/logs_page.h"
#include "views/logs/logs_services.h"

#include <QDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

class Dialogs final : public FileDialogs {
public:
    QCoro::Task<FileChoice> openFile(QString, QStringList) override { co_return std::optional<QString>(); }
    QCoro::Task<FileChoice> saveFile(QString, QString) override {
        if (fail) co_return FileDialogError{u"the desktop's dialog went away"_s};
        co_return std::optional<QString>(answer);
    }
    std::optional<QString> answer;
    bool fail = false;
};

}  // namespace

TEST(LogsExport, SuccessOnlyWhenAPlaceWasChosenAndAFailureUnderTheExportsTitle) {
    ControllerFixture f;
    const AppLocalizations texts;
    Log line;
    line.payload = u"engine said hello"_s;
    LogsControllerExt::addLog(f.ctl(), line);
    const QString target = AppPath::instance().homeDirPath() + u"/out/pelko.log"_s;
    struct Case {
        const char *name;
        std::optional<QString> answer;
        bool fail;
        QStringList dialogs;  // title: message
    };
    const Case cases[] = {
        {"a place chosen", target, false, {texts.tip() + u": Export Success"_s}},
        {"cancelled", std::nullopt, false, {}},
        {"the dialog failed", target, true, {texts.exportLogs() + u": "_s + texts.fileDialogUnavailable()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.dialogs.clear();
        Dialogs dialogs;
        dialogs.answer = c.answer;
        dialogs.fail = c.fail;
        Picker picker(dialogs, AppPath::instance().homeDirPath());
        auto services = LogsServices::forController(f.ctl(), &picker);
        std::unique_ptr<LogsPage> page(services->createLogsPage());
        const qsizetype logged = f.logLines().size();
        page->exportLogs();
        // Each case ends with a line in the application log or a message.
        f.drive([&] { return !f.dialogs.isEmpty() || f.logLines().size() > logged; }, std::chrono::seconds(3));
        f.drive([] { return false; }, std::chrono::milliseconds(200));
        QStringList shown;
        for (const MessageRequest &m : f.dialogs) shown.append(m.title.value_or(QString()) + u": "_s + m.message);
        EXPECT_EQ(shown, c.dialogs);
        EXPECT_TRUE(QDir(AppPath::instance().tempDirPath()).entryList(QDir::Files).isEmpty());
    }
}
