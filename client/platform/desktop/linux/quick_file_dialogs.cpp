#include "platform/desktop/linux/quick_file_dialogs.h"

#include "common/common_print.h"
#include "common/completer.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// FileDialog.fileMode values.
constexpr int kOpenFile = 0;
constexpr int kSaveFile = 2;
}  // namespace

QuickFileDialogs::QuickFileDialogs(QQmlEngine &engine, QWindow *parentWindow, QObject *parent)
    : QObject(parent), _engine(engine), _parentWindow(parentWindow) {}

QuickFileDialogs::~QuickFileDialogs() = default;

QCoro::Task<FileChoice> QuickFileDialogs::openFile(QString startFolder, QStringList nameFilters) {
    QVariantMap properties{{u"fileMode"_s, kOpenFile}, {u"currentFolder"_s, QUrl::fromLocalFile(startFolder)}};
    if (!nameFilters.isEmpty()) properties.insert(u"nameFilters"_s, nameFilters);
    auto running = run(std::move(properties));
    co_return co_await std::move(running);
}

QCoro::Task<FileChoice> QuickFileDialogs::saveFile(QString startFolder, QString suggestedName) {
    QVariantMap properties{{u"fileMode"_s, kSaveFile},
                           {u"currentFolder"_s, QUrl::fromLocalFile(startFolder)},
                           {u"selectedFile"_s, QUrl::fromLocalFile(QDir(startFolder).filePath(suggestedName))}};
    auto running = run(std::move(properties));
    co_return co_await std::move(running);
}

namespace {

// Hears the dialog's answer: QML signals are connected by name.
class DialogAnswer final : public QObject {
    Q_OBJECT

public:
    explicit DialogAnswer(QObject *dialog, Completer<std::optional<QString>> done)
        : QObject(dialog), _dialog(dialog), _done(std::move(done)) {
        connect(dialog, SIGNAL(accepted()), this, SLOT(onAccepted()));
        connect(dialog, SIGNAL(rejected()), this, SLOT(onRejected()));
    }

public Q_SLOTS:
    void onAccepted() {
        const QUrl file = _dialog->property("selectedFile").toUrl();
        _done.complete(file.isLocalFile() ? std::optional<QString>(file.toLocalFile()) : std::nullopt);
    }
    void onRejected() { _done.complete(std::nullopt); }

private:
    QObject *_dialog;
    Completer<std::optional<QString>> _done;
};

}  // namespace

std::optional<QString> QuickFileDialogs::quickDialogFailure() {
    if (!_quickDialogChecked) {
        _quickDialogChecked = true;
        QQmlComponent probe(&_engine,
                            QUrl(u"qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml"_s));
        if (!probe.isReady()) _quickDialogFailure = probe.errorString().trimmed();
    }
    return _quickDialogFailure;
}

QCoro::Task<FileChoice> QuickFileDialogs::run(QVariantMap properties) {
    const auto failed = [](const QString &reason) {
        CommonPrint::instance().log(u"file dialog unavailable: "_s + reason, LogLevel::warning);
        return FileChoice(FileDialogError{reason});
    };
    const QUrl url(u"qrc:/pelko/file_dialog.qml"_s);
    QQmlComponent component(&_engine);
    component.setData("import QtQuick.Dialogs\nFileDialog {}\n", url);
    // Made only from a ready component: making one that failed to load crashes.
    if (!component.isReady()) co_return failed(component.errorString().trimmed());
    // Where the desktop offers no dialog of its own, Qt Quick's is shown, and
    // opening that one when its parts do not load (its folder view missing,
    // say) crashes inside Qt: it is loaded on its own first.
    if (const std::optional<QString> broken = quickDialogFailure()) co_return failed(*broken);
    if (_parentWindow) properties.insert(u"parentWindow"_s, QVariant::fromValue(_parentWindow.data()));
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(properties));
    if (!dialog) co_return failed(component.errorString().trimmed());
    Completer<std::optional<QString>> done;
    new DialogAnswer(dialog.get(), done);  // a child of the dialog
    QMetaObject::invokeMethod(dialog.get(), "open");
    if (!dialog->property("visible").toBool()) co_return failed(u"the dialog did not open"_s);
    const std::optional<QString> chosen = co_await done;
    co_return chosen;
}

#include "moc_quick_file_dialogs.cpp"
#include "quick_file_dialogs.moc"
