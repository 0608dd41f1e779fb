/*
 * Shows a file dialog made from a one-element QML document and turns the answer into a coroutine
 * result. openFile and saveFile only prepare the initial properties; run creates the dialog,
 * attaches a DialogAnswer and suspends until one of its slots completes the shared Completer. No
 * value comes back on a cancel, when the dialog cannot be created, and for a chosen URL that is
 * not a local file.
 */
#include "platform/linux/quick_file_dialogs.h"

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

QCoro::Task<std::optional<QString>> QuickFileDialogs::openFile(QString startFolder, QStringList nameFilters) {
    QVariantMap properties{{u"fileMode"_s, kOpenFile}, {u"currentFolder"_s, QUrl::fromLocalFile(startFolder)}};
    // An empty list is left out, so the dialog keeps its own default filters.
    if (!nameFilters.isEmpty()) properties.insert(u"nameFilters"_s, nameFilters);
    auto running = run(std::move(properties));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> QuickFileDialogs::saveFile(QString startFolder, QString suggestedName) {
    // The suggestion is a full path: "/home/u" and "a.txt" preselect /home/u/a.txt.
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
    // Being a child of the dialog, it is deleted with it, so _dialog stays valid in both slots.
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

QCoro::Task<std::optional<QString>> QuickFileDialogs::run(QVariantMap properties) {
    QQmlComponent component(&_engine);
    // The source is inline; the URL only serves as its name and base.
    component.setData("import QtQuick.Dialogs\nFileDialog {}\n", QUrl(u"qrc:/pelko/file_dialog.qml"_s));
    // The QPointer is null once the window is gone; the dialog then opens without a parent.
    if (_parentWindow) properties.insert(u"parentWindow"_s, QVariant::fromValue(_parentWindow.data()));
    // Owned by the coroutine's frame, so the dialog outlives the wait below and is deleted when
    // the coroutine ends.
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(properties));
    if (!dialog) {
        CommonPrint::instance().log(u"file dialog unavailable: "_s + component.errorString(), LogLevel::warning);
        co_return std::nullopt;
    }
    Completer<std::optional<QString>> done;
    new DialogAnswer(dialog.get(), done);  // a child of the dialog
    // Opened only after the signals are connected, so no answer can be missed.
    QMetaObject::invokeMethod(dialog.get(), "open");
    const std::optional<QString> chosen = co_await done;
    co_return chosen;
}

#include "moc_quick_file_dialogs.cpp"
#include "quick_file_dialogs.moc"
