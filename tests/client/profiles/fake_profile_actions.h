/*
 * Coroutines that note their arguments in public lists and, where an answer is needed, park on a
 * Completer kept in a private container. The matching answer method takes that Completer out and
 * completes it with the test's value, which lets the waiting caller go on. Updates are kept by
 * profile id and can be answered in any order; confirmations, exports and previews are answered
 * oldest first. An answer needs a call that is already waiting.
 */
#pragma once

// The profiles page's actions as a test sees them: updates and dialogs wait
// until the test answers; everything else is recorded.

#include "common/completer.h"
#include "views/profiles/profile_actions.h"

#include <QStringList>

#include <deque>
#include <map>
#include <memory>

class FakeProfileActions final : public ProfileActions {
public:
    QCoro::Task<QString> update(Profile profile) override {
        updated.append(profile.id);
        // Shared between the container and this coroutine, so the Completer lives on after the
        // answer has taken it out of the container.
        auto pending = std::make_shared<Completer<QString>>();
        // A second update of the same id replaces the entry, so answerUpdate reaches the latest
        // one.
        _updates[profile.id] = pending;
        co_return co_await *pending;
    }
    QCoro::Task<> sync(Profile profile) override {
        synced.append(profile.id);
        co_return;
    }
    void reorder(QList<Profile> profiles) override { reorders.append(profiles); }
    QCoro::Task<> remove(qint64 id) override {
        removed.append(id);
        co_return;
    }
    QCoro::Task<bool> confirm(QString title, QString text) override {
        // Title and text become one entry, such as "tip: Are you sure...", so a test compares both
        // at once.
        confirmations.append(title + u": " + text);
        auto pending = std::make_shared<Completer<bool>>();
        _confirms.push_back(pending);
        co_return co_await *pending;
    }
    QCoro::Task<Result<std::optional<QString>>> exportFile(Profile profile, QString name) override {
        exported.append(QString::number(profile.id) + u" as " + name);
        auto pending = std::make_shared<Completer<Result<std::optional<QString>>>>();
        _exports.push_back(pending);
        co_return co_await *pending;
    }
    QCoro::Task<QString> previewText(qint64 id) override {
        previewed.append(id);
        auto pending = std::make_shared<Completer<QString>>();
        _previews.push_back(pending);
        co_return co_await *pending;
    }
    void notify(QString text) override { notices.append(text); }
    void copyText(QString text) override { clipboard = text; }
    QCoro::Task<> addFromUrl(QString url) override {
        added.append(u"url " + url);
        co_return;
    }
    QCoro::Task<> addFromFile() override {
        added.append(QStringLiteral("file"));
        co_return;
    }
    QCoro::Task<> addFromQrCode() override {
        added.append(QStringLiteral("qr"));
        co_return;
    }

    // "" finishes the update of `id` well, anything else fails it with that text.
    void answerUpdate(qint64 id, const QString &error) {
        // Throws std::out_of_range when no update of this id waits.
        auto pending = _updates.at(id);
        // Taken out before completing: the resumed caller may start the same update again, and a
        // later erase would drop that new entry.
        _updates.erase(id);
        pending->complete(error);
    }
    [[nodiscard]] bool updating(qint64 id) const { return _updates.count(id) != 0; }
    void answerConfirm(bool yes) {
        // The queue must not be empty, as front has no check of its own; the same holds for the
        // preview and export answers.
        auto pending = _confirms.front();
        _confirms.pop_front();
        pending->complete(yes);
    }
    void answerPreview(const QString &text) {
        auto pending = _previews.front();
        _previews.pop_front();
        pending->complete(text);
    }
    void answerExport(Result<std::optional<QString>> outcome) {
        auto pending = _exports.front();
        _exports.pop_front();
        pending->complete(std::move(outcome));
    }

    QList<qint64> updated;
    QList<qint64> synced;
    QList<QList<Profile>> reorders;
    QList<qint64> removed;
    QStringList confirmations;
    QStringList exported;
    QList<qint64> previewed;
    QStringList notices;
    QStringList added;
    QString clipboard;

private:
    std::map<qint64, std::shared_ptr<Completer<QString>>> _updates;
    std::deque<std::shared_ptr<Completer<bool>>> _confirms;
    std::deque<std::shared_ptr<Completer<Result<std::optional<QString>>>>> _exports;
    std::deque<std::shared_ptr<Completer<QString>>> _previews;
};
