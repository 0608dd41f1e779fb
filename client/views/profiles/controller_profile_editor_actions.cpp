/*
 * Connects the profile editor to the profile store, the profile's file, the engine and the
 * dialogs. Exceptions from downloads, validation and picking stop here and come back as text or as
 * an error Result, so the editor's coroutines can branch on values. The store may change while any
 * of these tasks is suspended, so an answer from exists holds only until the caller's next await.
 */
#include "views/profiles/controller_profile_editor_actions.h"

#include "common/caught.h"
#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "controller/file_picker.h"
#include "controller/profile_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "core/core_controller.h"
#include "models/profile/profile_files.h"
#include "state/global_state.h"
#include "views/connection/catalogue_age_texts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Gives tell a task without a result to detach. The request is taken by value so that it lives in
// the coroutine's frame while the dialog is open; the state is only referenced and has to outlive
// the dialog.
QCoro::Task<> showEditorMessage(const GlobalState &global, MessageRequest request) {
    (void)co_await global.showMessage(std::move(request));
}

}  // namespace

bool ControllerProfileEditorActions::exists(qint64 id) const {
    const QList<Profile> profiles = _c.ref().profiles.value();
    return std::any_of(profiles.cbegin(), profiles.cend(), [id](const Profile &p) { return p.id == id; });
}

void ControllerProfileEditorActions::put(Profile profile) { ProfilesControllerExt::putProfile(_c, profile); }

QCoro::Task<QString> ControllerProfileEditorActions::update(Profile profile) {
    try {
        co_await ProfilesControllerExt::updateProfile(_c, std::move(profile));
    } catch (...) {
        logCaught(u"ProfileEditor: updateProfile"_s);
        co_return exceptionMessage(std::current_exception());
    }
    co_return QString();
}

QCoro::Task<Result<Profile>> ControllerProfileEditorActions::saveFile(Profile profile, QByteArray bytes) {
    co_return co_await ProfileExtension::saveFile(std::move(profile), std::move(bytes), _c.options().profileFiles);
}

QCoro::Task<std::optional<FileInfo>> ControllerProfileEditorActions::fileInfo(Profile profile) {
    // A path that cannot be had and a file that is not there both give none, so the caller cannot
    // tell them apart. The existence test matters because QFileInfo reports size 0 for a missing
    // file, which would look like an empty one.
    const Result<QString> path = co_await ProfileExtension::file(std::move(profile));
    if (!path) co_return std::nullopt;
    const QFileInfo info(*path);
    if (!info.exists()) co_return std::nullopt;
    co_return FileInfo{info.size(), info.lastModified()};
}

QCoro::Task<std::optional<QString>> ControllerProfileEditorActions::readFile(Profile profile) {
    // Reads in place without suspending. An existing but empty file gives an empty string, not
    // none, and bytes that are not valid UTF-8 are replaced during decoding.
    QFile file(ProfileExtension::filePath(profile));
    if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
    co_return QString::fromUtf8(file.readAll());
}

// The result has two levels: success carries the engine's message, which may itself be a complaint
// about the text, while error means that the check could not be carried out. Callers have to test
// both.
QCoro::Task<Result<QString>> ControllerProfileEditorActions::validate(QString text) {
    try {
        co_return Result<QString>::success(co_await _c.core().validateConfigWithData(std::move(text)));
    } catch (...) {
        logCaught(u"ProfileEditor: validateConfigWithData"_s);
        co_return Result<QString>::error(exceptionMessage(std::current_exception()));
    }
}

QCoro::Task<Result<std::optional<QByteArray>>> ControllerProfileEditorActions::pickFile() {
    using Outcome = Result<std::optional<QByteArray>>;
    if (!_picker) co_return Outcome::error(u"no open dialog"_s);
    try {
        const std::optional<PickedFile> picked = co_await _picker->pickerFile(maxProfileFileBytes);
        // A cancelled dialog and a picked file without bytes both count as nothing chosen, which
        // is a success without content rather than an error.
        if (!picked || !picked->bytes) co_return Outcome::success(std::nullopt);
        co_return Outcome::success(*picked->bytes);
    } catch (...) {
        logCaught(u"ProfileEditor: pickerFile"_s);
        co_return Outcome::error(exceptionMessage(std::current_exception()));
    }
}

QCoro::Task<bool> ControllerProfileEditorActions::confirm(QString title, QString text) {
    MessageRequest request;
    request.title = std::move(title);
    request.message = std::move(text);
    const std::optional<bool> answer = co_await _c.global().showMessage(std::move(request));
    co_return answer.value_or(false);
}

// Returns at once, since the dialog runs as a detached task; with cancelable off there is no
// choice to report back.
void ControllerProfileEditorActions::tell(QString title, QString text) {
    MessageRequest request;
    request.title = std::move(title);
    request.message = std::move(text);
    request.cancelable = false;
    runDetached(showEditorMessage(_c.global(), std::move(request)));
}

void ControllerProfileEditorActions::notify(QString text) { _c.global().showNotifier(text); }

void ControllerProfileEditorActions::applyLater() { SetupControllerExt::autoApplyProfile(_c); }

QString ControllerProfileEditorActions::describe(const FileInfo &info) const { return fileInfoText(info); }
