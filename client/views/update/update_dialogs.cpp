/*
 * Links the update's requests to dialogs that live in QML. Requests go out as signals carrying a
 * number from one shared counter, and the page comes back with that number through answer() or
 * cancelProgress(). A question waits on a completer until it is answered, the page detaches or
 * this object is destroyed. A progress dialog lasts as long as the view object handed to the
 * caller. All progress dialogs share one value, which only the most recently opened one may
 * change.
 */
#include "views/update/update_dialogs.h"

#include "common/antiblock/gateway_client.h"
#include "common/completer.h"
#include "l10n/intl/intl_lookup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// The caller's handle on one progress dialog: destroying it closes the dialog. It refers back to
// its owner, so it has to be destroyed before the UpdateDialogs that made it.
class UpdateDialogs::Progress final : public UpdateProgressView {
public:
    Progress(UpdateDialogs &owner, int id) : _owner(owner), _id(id) {}
    ~Progress() override { _owner.closeProgress(_id); }
    void setValue(double value) override { _owner.setProgressValue(_id, value); }

private:
    UpdateDialogs &_owner;
    int _id;
};

struct UpdateDialogs::Questions {
    std::map<int, Completer<std::optional<bool>>> open;
    // Ends every open question as dismissed.
    void dismissAll() {
        // The map is emptied before anything is completed: should a waiter resume at once and call
        // ask() or answer(), it must not change the map being walked.
        auto ending = std::move(open);
        open.clear();
        for (auto &[id, answer] : ending) answer.complete(std::nullopt);
    }
};

UpdateDialogs::UpdateDialogs(Deps deps, QObject *parent)
    : QObject(parent), _deps(std::move(deps)), _questions(std::make_unique<Questions>()) {}

// Runs while the members still exist, so a waiter that resumes here can still use them.
UpdateDialogs::~UpdateDialogs() { _questions->dismissAll(); }

UpdateDialogs::Deps UpdateDialogs::forGateway(GatewayClient &gateway, std::function<void(const QString &)> notify,
                                              std::function<void()> exitApplication) {
    // scratchDir stays empty, so scratch folders go under the system's temporary folder unless the
    // caller fills it in.
    Deps d;
    // The gateway is held by reference and must outlive whatever keeps these Deps.
    d.checkVersion = [&gateway](QString locale) { return gateway.checkVersion(std::move(locale)); };
    d.notify = std::move(notify);
    d.exitApplication = std::move(exitApplication);
    return d;
}

void UpdateDialogs::attachView(bool attached) {
    // Set before the questions end, so a waiter that asks again is dismissed instead of opening a
    // dialog on a page that has gone.
    _attached = attached;
    if (!attached) _questions->dismissAll();
}

void UpdateDialogs::answer(int id, int result) {
    const auto it = _questions->open.find(id);
    // A second answer to the same question finds no entry and is ignored.
    if (it == _questions->open.end()) return;
    Completer<std::optional<bool>> done = it->second;
    _questions->open.erase(it);
    done.complete(result < 0 ? std::optional<bool>() : std::optional<bool>(result > 0));
}

void UpdateDialogs::cancelProgress(int id) {
    const auto it = _cancels.find(id);
    // Only passes the request on; the dialog stays until the caller destroys its view.
    if (it != _cancels.end() && it->second) it->second();
}

QCoro::Task<GwOutcome<GwResult>> UpdateDialogs::checkVersion(QString locale) {
    return _deps.checkVersion(std::move(locale));
}

QString UpdateDialogs::progressText() const {
    if (!(_progressValue >= 0)) return u"…"_s;  // negative or not a number
    // 0.376 shows as 38%, and a value above 1 stays at 100%.
    return QString::number(std::lround(std::clamp(_progressValue * 100, 0.0, 100.0))) + u"%"_s;
}

QString UpdateDialogs::localeName() const { return l10n::currentLocaleName(); }

QCoro::Task<std::optional<bool>> UpdateDialogs::ask(UpdateQuestion question) {
    if (!_attached) co_return std::nullopt;
    const int id = _nextId++;
    Completer<std::optional<bool>> answer;
    // The stored copy and the one awaited below share one result. It is stored before the signal,
    // so a page that answers at once finds it.
    _questions->open.emplace(id, answer);
    Q_EMIT questionRequested(id, question.title, question.body, question.confirm, question.cancel.value_or(QString()),
                             question.cancel.has_value(), question.dismissible);
    co_return co_await answer;
}

void UpdateDialogs::notify(const QString &text) {
    if (_deps.notify) _deps.notify(text);
}

std::unique_ptr<UpdateProgressView> UpdateDialogs::showProgress(const QString &title, const QString &cancelText,
                                                                std::function<void()> onCancel) {
    if (!_attached) return nullptr;
    const int id = _nextId++;
    _cancels[id] = std::move(onCancel);
    _progressId = id;
    // Back to 0 before the dialog opens, so it does not start at the previous one's value.
    _progressValue = 0;
    Q_EMIT progressValueChanged();
    Q_EMIT progressOpened(id, title, cancelText);
    return std::make_unique<Progress>(*this, id);
}

void UpdateDialogs::setProgressValue(int id, double value) {
    // Values from any dialog but the newest are dropped, and an equal value raises no signal.
    if (id != _progressId || value == _progressValue) return;
    _progressValue = value;
    Q_EMIT progressValueChanged();
}

void UpdateDialogs::closeProgress(int id) {
    _cancels.erase(id);
    // Closing an older dialog leaves the newest one in charge of the shared value.
    if (_progressId == id) _progressId = 0;
    Q_EMIT progressClosed(id);
}

QString UpdateDialogs::newScratchFolder() {
    const QString base = _deps.scratchDir.isEmpty() ? QDir::tempPath() : _deps.scratchDir;
    const QString folder = QDir(base).filePath(u"update-"_s + QUuid::createUuid().toString(QUuid::Id128));
    // mkdir, not mkpath: a folder that is already there is not this attempt's.
    if (!QDir().mkpath(base) || !QDir().mkdir(folder)) return {};
    // A folder that cannot be limited to its owner is removed, and the caller gets an empty string
    // as for the failures above.
    if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        QDir(folder).removeRecursively();
        return {};
    }
    return folder;
}

bool UpdateDialogs::startDetached(const QString &program) {
    // The installer is only ever run by its owner.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QProcess::startDetached(program, {});
}

void UpdateDialogs::exitApplication() {
    if (_deps.exitApplication) _deps.exitApplication();
}
