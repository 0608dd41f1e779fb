/*
 * Updates providers through the engine and replaces a provider's file with a picked one, both by
 * way of ProviderActionsPort. updateAllProviders starts one updateOne per provider, and these
 * share a list of messages. uploadProviderFile wraps upload(), which checks the input, writes a
 * pending file, lets the engine judge the content and only then commits and reads the provider
 * back. Both end with refreshGroups(). The port is held by reference, so it must live until the
 * returned task has finished.
 */
#include "views/proxies/provider_actions.h"

#include "common/caught.h"
#include "common/file_ext.h"
#include "controller/app_controller.h"
#include "controller/proxies_controller_ext.h"
#include "core/core_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Turns both kinds of failure, a returned text and a throw, into one message; an empty text means
// success and adds nothing. The provider is taken by value, so it stays valid across the wait.
QCoro::Task<> updateOne(ProviderActionsPort &port, ExternalProvider provider,
                        std::shared_ptr<QList<UpdatingMessage>> messages) {
    QString message;
    try {
        QCoro::Task<QString> updating = port.updateProvider(provider);
        message = co_await std::move(updating);
    } catch (...) {
        // One provider's fault must not cost the others their results.
        logCaught(u"update provider "_s + provider.name);
        message = exceptionMessage(std::current_exception());
    }
    if (!message.isEmpty()) messages->push_back({provider.name, message});
}

std::optional<QString> decodedText(const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end an error instead of something kept for a next
    // call: the bytes 41 C3 are refused, as the second byte of the last character is absent.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// The provider's file when it lies inside the providers folder, its links
// resolved; a relative path or one with ".." never does.
std::optional<QString> fileInside(const QString &root, const QString &path) {
    if (!QDir::isAbsolutePath(path) || !FileSystemEntityExt::isInside(root, path)) return std::nullopt;
    // A link as the file itself is refused even if it points inside, because QSaveFile follows a
    // link and would replace its target.
    if (QFileInfo(path).isSymLink()) return std::nullopt;
    return QDir::cleanPath(path);
}

// Checks in the order path present, text valid, path inside the folder, so a refusal by any of
// these comes before the disk is touched. Each refusal returns its own UploadRefusal along with
// the text for the user.
QCoro::Task<Result<void, UploadError>> upload(ProviderActionsPort &port, ExternalProvider provider, QByteArray bytes,
                                              QString providersRoot) {
    using R = Result<void, UploadError>;
    if (!provider.path) co_return R::failure({UploadRefusal::noPath, u"The provider has no file."_s});
    const std::optional<QString> text = decodedText(bytes);
    if (!text) co_return R::failure({UploadRefusal::notText, u"The file is not UTF-8 text."_s});
    const std::optional<QString> path = fileInside(providersRoot, *provider.path);
    if (!path) co_return R::failure({UploadRefusal::outsideFolder, u"The provider's file lies outside its folder."_s});

    // The folder may not exist yet for a provider that was never loaded; mkpath also succeeds when
    // it is already there.
    const QString folder = QFileInfo(*path).absolutePath();
    // Checked again once the folder exists: a link made meanwhile must not lead out.
    if (!QDir().mkpath(folder) || !fileInside(providersRoot, *path))
        co_return R::failure({UploadRefusal::outsideFolder, u"The provider's file lies outside its folder."_s});
    // QSaveFile writes to a temporary file and puts it in place on commit(). If this coroutine
    // returns or throws before that, the old file is untouched.
    QSaveFile file(*path);
    // A short write counts as a failure too, hence the comparison with the full size.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        co_return R::failure({UploadRefusal::unwritable, file.errorString()});

    // The engine gets the decoded text, while the file gets the bytes as picked.
    QCoro::Task<QString> loading = port.sideLoad(provider.name, *text);
    const QString reply = co_await std::move(loading);
    if (!reply.isEmpty()) {
        file.cancelWriting();
        co_return R::failure({UploadRefusal::rejected, reply});
    }
    if (!file.commit()) co_return R::failure({UploadRefusal::unwritable, file.errorString()});
    // Done after the commit, when the path names the new file: only the owner may read and write
    // it.
    QFile::setPermissions(*path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Comes last, so that the provider list takes up the state the engine has after the new
    // content.
    QCoro::Task<> reading = port.readBack(provider.name);
    co_await std::move(reading);
    co_return R::success();
}

class ControllerProviderActions final : public ProviderActionsPort {
public:
    explicit ControllerProviderActions(AppController &c) : _c(c) {}

    QCoro::Task<QString> updateProvider(ExternalProvider provider) override {
        return ProxiesControllerExt::updateProvider(_c, std::move(provider));
    }
    QCoro::Task<QString> sideLoad(QString name, QString data) override {
        return _c.core().sideLoadExternalProvider(std::move(name), std::move(data));
    }
    // Fetches the provider from the engine and stores what came back in the application state;
    // upload() calls it only after a successful commit.
    QCoro::Task<> readBack(QString name) override {
        QCoro::Task<std::optional<ExternalProvider>> reading = _c.core().getExternalProvider(std::move(name));
        ProxiesControllerExt::setProvider(_c, co_await std::move(reading));
    }
    void refreshGroups() override { ProxiesControllerExt::updateGroupsDebounce(_c); }

private:
    AppController &_c;
};

}  // namespace

std::unique_ptr<ProviderActionsPort> ProviderActionsPort::forController(AppController &c) {
    return std::make_unique<ControllerProviderActions>(c);
}

QCoro::Task<QList<UpdatingMessage>> updateAllProviders(ProviderActionsPort &port, QList<ExternalProvider> providers) {
    auto messages = std::make_shared<QList<UpdatingMessage>>();
    std::vector<QCoro::Task<>> running;
    running.reserve(providers.size());
    // A QCoro task starts running when it is called, so this loop sets all the updates going
    // before the first one is waited for.
    for (const ExternalProvider &provider : providers) running.push_back(updateOne(port, provider, messages));
    // Waiting in list order does not order the messages: if the second provider fails before the
    // first, its message stands first.
    for (QCoro::Task<> &task : running) co_await std::move(task);
    port.refreshGroups();
    co_return *messages;
}

QCoro::Task<Result<void, UploadError>> uploadProviderFile(ProviderActionsPort &port, ExternalProvider provider,
                                                          QByteArray bytes, QString providersRoot) {
    // Kept in a variable so that the refresh can run between the end of the upload and the return.
    Result<void, UploadError> outcome;
    try {
        QCoro::Task<Result<void, UploadError>> uploading =
            upload(port, std::move(provider), std::move(bytes), std::move(providersRoot));
        outcome = co_await std::move(uploading);
    } catch (...) {
        // The throwing path needs its own refresh, as the one below is skipped; the caller still
        // gets the exception.
        port.refreshGroups();
        throw;
    }
    port.refreshGroups();
    co_return outcome;
}
