/*
 * Forwards the profiles page's requests to static controller helpers, passing along the shared
 * controller and, where a dialog is needed, the file picker. Failures take different routes:
 * update and exportFile catch exceptions and hand back their text, previewText shows a notice and
 * returns an empty string, and the remaining calls leave errors to the helper they await. The
 * picker may be null, so the methods that use it test it before the first await.
 */
#include "views/profiles/controller_profile_actions.h"

#include "common/caught.h"
#include "common/task/engine/encode_yaml_task.h"
#include "common/file_ext.h"
#include "controller/app_controller.h"
#include "controller/common_controller_ext.h"
#include "controller/file_picker.h"
#include "controller/profile_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "controller/start_controller_ext.h"
#include "models/profile/profile_files.h"
#include "state/global_state.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

// An exception becomes the returned text and success becomes an empty string, so the caller tests
// the string and needs no handler of its own. The text is taken inside the handler, because
// std::current_exception() is null once the handler is left.
QCoro::Task<QString> ControllerProfileActions::update(Profile profile) {
    try {
        co_await ProfilesControllerExt::updateProfile(_c, std::move(profile), true);
    } catch (...) {
        logCaught(u"ProfilesPage: updateProfile"_s);
        co_return exceptionMessage(std::current_exception());
    }
    co_return QString();
}

QCoro::Task<> ControllerProfileActions::sync(Profile profile) {
    AppController &c = _c;
    // The lambda captures the controller and a copy of the profile, not this object. A lambda
    // coroutine reads its captures from the closure, so the closure has to live until the
    // coroutine ends; that is why it is moved into loadingRun rather than left on this frame.
    std::function<QCoro::Task<>()> operation = [&c, profile]() -> QCoro::Task<> {
        co_await ProfilesControllerExt::updateProfile(c, profile, true);
    };
    auto running = CommonControllerExt::loadingRun(_c, std::move(operation), LoadingTag::profiles);
    (void)co_await std::move(running);
}

void ControllerProfileActions::reorder(QList<Profile> profiles) { ProfilesControllerExt::reorder(_c, profiles); }

QCoro::Task<> ControllerProfileActions::remove(qint64 id) {
    AppController &c = _c;
    // Only handed over here, not run: deleteProfile decides whether the connection has to stop.
    std::function<QCoro::Task<>()> stop = [&c]() -> QCoro::Task<> {
        co_await SetupControllerExt::updateStatus(c, false);
    };
    co_await ProfilesControllerExt::deleteProfile(_c, id, std::move(stop));
}

QCoro::Task<bool> ControllerProfileActions::confirm(QString title, QString text) {
    MessageRequest request;
    request.title = std::move(title);
    request.message = std::move(text);
    const std::optional<bool> answer = co_await _c.global().showMessage(std::move(request));
    // A dialog that ends without an answer counts as a refusal.
    co_return answer.value_or(false);
}

QCoro::Task<Result<std::optional<QString>>> ControllerProfileActions::exportFile(Profile profile, QString name) {
    using Outcome = Result<std::optional<QString>>;
    // Without a picker the export reports an error, whereas addFromFile and addFromQrCode simply
    // finish without doing anything.
    if (!_picker) co_return Outcome::error(u"no save dialog"_s);
    const Result<QString> source = co_await ProfileExtension::file(profile);
    if (!source) co_return Outcome::error(source.error());
    // The save dialog takes a scratch copy (owner-only, a fresh name in the
    // home's private folder) and deletes it whatever happens.
    const Result<QString> copied = co_await FileExt::copyToScratchAsync(*source);
    if (!copied) co_return Outcome::error(copied.error());
    const QString scratch = *copied;
    try {
        auto saving = _picker->saveFileWithPath(std::move(name), scratch);
        co_return Outcome::success(co_await std::move(saving));
    } catch (...) {
        logCaught(u"ProfilesPage: export"_s);
        // Covers a throw on the way to or inside the dialog; if the copy is already gone,
        // QFile::remove just returns false.
        QFile::remove(scratch);
        co_return Outcome::error(exceptionMessage(std::current_exception()));
    }
}

QCoro::Task<QString> ControllerProfileActions::previewText(qint64 id) {
    const Json config = co_await SetupControllerExt::getProfileWithId(_c, id);
    const Result<QString> text = co_await encodeYamlTask(config);
    if (!text) {
        _c.global().showNotifier(text.error());
        co_return QString();
    }
    co_return *text;
}

void ControllerProfileActions::notify(QString text) { _c.global().showNotifier(text); }

void ControllerProfileActions::copyText(QString text) {
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

QCoro::Task<> ControllerProfileActions::addFromUrl(QString url) {
    co_await ProfilesControllerExt::addProfileFormURL(_c, std::move(url));
}

QCoro::Task<> ControllerProfileActions::addFromFile() {
    if (_picker) co_await ProfilesControllerExt::addProfileFormFile(_c, *_picker);
}

QCoro::Task<> ControllerProfileActions::addFromQrCode() {
    if (_picker) co_await ProfilesControllerExt::addProfileFormQrCode(_c, *_picker);
}
