#include "platform/desktop/linux/quick_file_dialogs.h"

#include "common/common_print.h"
#include "common/completer.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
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
// QPlatformDialogHelper::Open, whose header is not public.
constexpr int kOpenButton = 0x00002000;

// Qt Quick's own dialog behind a FileDialog, while it shows; none where the
// desktop offers a dialog of its own.
QObject *shownQuickDialog(QWindow *window) {
    if (!window) return nullptr;
    for (QObject *o : window->findChildren<QObject *>())
        if (o->inherits("QQuickFileDialogImpl") && o->property("visible").toBool()) return o;
    return nullptr;
}

// Qt Quick's own dialog names its accepting button "Open" in every mode;
// saving, it says "Save" (in Qt's words, as the rest of that dialog).
void nameTheSaveButton(QObject *quick) {
    for (QObject *box : quick->findChildren<QObject *>()) {
        if (!box->inherits("QQuickDialogButtonBox")) continue;
        QObject *button = nullptr;
        int which = kOpenButton;
        QMetaObject::invokeMethod(box, "standardButton", Qt::DirectConnection,
                                  QGenericReturnArgument("QQuickAbstractButton*", &button),
                                  QGenericArgument("QPlatformDialogHelper::StandardButton", &which));
        if (button) button->setProperty("text", QCoreApplication::translate("QPlatformTheme", "Save"));
    }
}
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
    DialogAnswer(QObject *dialog, Completer<std::optional<QString>> done)
        : QObject(dialog), _dialog(dialog), _done(std::move(done)) {
        connect(dialog, SIGNAL(accepted()), this, SLOT(onAccepted()));
        connect(dialog, SIGNAL(rejected()), this, SLOT(onRejected()));
    }
    // Qt Quick's own save dialog showing for this one, when it does.
    void setQuickSaveDialog(QObject *quick) { _quickSave = quick; }

public Q_SLOTS:
    void onAccepted() {
        if (const std::optional<QString> typed = typedFile()) {
            _done.complete(typed);
            return;
        }
        const QUrl file = _dialog->property("selectedFile").toUrl();
        _done.complete(file.isLocalFile() ? std::optional<QString>(file.toLocalFile()) : std::nullopt);
    }
    void onRejected() { _done.complete(std::nullopt); }

private:
    // Qt 6.4's own save dialog hands on a name typed into its field as an
    // address without a scheme, which names no local file: the name is read
    // from the field, in the folder the dialog shows.
    [[nodiscard]] std::optional<QString> typedFile() const {
        if (!_quickSave) return std::nullopt;
        const QObject *field = _quickSave->findChild<QObject *>(u"fileNameTextField"_s);
        if (!field) return std::nullopt;
        const QString name = field->property("text").toString();
        const QUrl folder = _quickSave->property("currentFolder").toUrl();
        if (name.trimmed().isEmpty() || !folder.isLocalFile()) return std::nullopt;
        return QDir(folder.toLocalFile()).filePath(name);
    }

    QObject *_dialog;
    QPointer<QObject> _quickSave;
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
    const bool saving = properties.value(u"fileMode"_s).toInt() == kSaveFile;
    Completer<std::optional<QString>> done;
    auto *answer = new DialogAnswer(dialog.get(), done);  // a child of the dialog
    QMetaObject::invokeMethod(dialog.get(), "open");
    if (!dialog->property("visible").toBool()) co_return failed(u"the dialog did not open"_s);
    if (QObject *quick = shownQuickDialog(_parentWindow); quick && saving) {
        answer->setQuickSaveDialog(quick);
        nameTheSaveButton(quick);
    }
    const std::optional<QString> chosen = co_await done;
    co_return chosen;
}

#include "moc_quick_file_dialogs.cpp"
#include "quick_file_dialogs.moc"
