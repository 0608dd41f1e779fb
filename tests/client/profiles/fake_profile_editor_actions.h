#pragma once

// The profile editor's actions as a test sees them: dialogs, downloads,
// writes and checks wait until the test answers; the rest is recorded.

#include "common/completer.h"
#include "views/profiles/profile_editor_actions.h"

#include <QStringList>

#include <deque>
#include <memory>

class FakeProfileEditorActions final : public ProfileEditorActions {
public:
    [[nodiscard]] bool exists(qint64 id) const override { return stored.contains(id); }
    void put(Profile profile) override { puts.append(profile); }
    QCoro::Task<QString> update(Profile profile) override {
        updates.append(profile);
        // The pointer returned by next is a temporary that lives until the whole co_await
        // expression ends, so the Completer survives being taken out of the queue while this call
        // is suspended.
        co_return co_await *next(_updates);
    }
    QCoro::Task<Result<Profile>> saveFile(Profile profile, QByteArray bytes) override {
        saved.append(bytes);
        savedProfiles.append(profile);
        co_return co_await *next(_saves);
    }
    QCoro::Task<std::optional<FileInfo>> fileInfo(Profile) override { co_return FileInfo{2048, {}}; }
    QCoro::Task<std::optional<QString>> readFile(Profile) override {
        ++reads;
        co_return fileText;
    }
    QCoro::Task<Result<QString>> validate(QString text) override {
        validated.append(text);
        co_return co_await *next(_checks);
    }
    QCoro::Task<Result<std::optional<QByteArray>>> pickFile() override { co_return picked; }
    QCoro::Task<bool> confirm(QString title, QString text) override {
        asked.append(title + u": " + text);
        co_return co_await *next(_confirms);
    }
    void tell(QString title, QString text) override { told.append(title + u": " + text); }
    void notify(QString text) override { notices.append(text); }
    void applyLater() override { ++applies; }
    [[nodiscard]] QString describe(const FileInfo &info) const override {
        return QString::number(info.size) + u" bytes";
    }

    // Needs a waiting call, since front on an empty deque is undefined. The entry is popped before
    // completing, because the resumed code may queue another call of the same kind.
    template <typename T>
    static void answer(std::deque<std::shared_ptr<Completer<T>>> &queue, T value) {
        auto pending = queue.front();
        queue.pop_front();
        pending->complete(std::move(value));
    }
    void answerUpdate(const QString &error) { answer(_updates, error); }
    void answerSave(Result<Profile> outcome) { answer(_saves, std::move(outcome)); }
    void answerCheck(Result<QString> message) { answer(_checks, std::move(message)); }
    void answerConfirm(bool yes) { answer(_confirms, yes); }
    [[nodiscard]] bool confirming() const { return !_confirms.empty(); }
    [[nodiscard]] bool updating() const { return !_updates.empty(); }

    // The ids that exists reports. Clearing the list in the middle of a test plays a profile
    // deleted meanwhile.
    QList<qint64> stored;
    QList<Profile> puts;
    QList<Profile> updates;
    QList<QByteArray> saved;
    QList<Profile> savedProfiles;
    QStringList validated;
    QStringList asked;
    QStringList told;
    QStringList notices;
    std::optional<QString> fileText;
    // Starts as a success without content, which is a dialog closed with nothing chosen.
    Result<std::optional<QByteArray>> picked = Result<std::optional<QByteArray>>::success(std::nullopt);
    int reads = 0;
    int applies = 0;

private:
    // Appends at the back, while answer takes from the front, so calls are answered in the order
    // they were made.
    template <typename T>
    static std::shared_ptr<Completer<T>> next(std::deque<std::shared_ptr<Completer<T>>> &queue) {
        queue.push_back(std::make_shared<Completer<T>>());
        return queue.back();
    }
    std::deque<std::shared_ptr<Completer<QString>>> _updates;
    std::deque<std::shared_ptr<Completer<Result<Profile>>>> _saves;
    std::deque<std::shared_ptr<Completer<Result<QString>>>> _checks;
    std::deque<std::shared_ptr<Completer<bool>>> _confirms;
};
