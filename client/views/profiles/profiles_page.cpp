/*
 * Keeps the card rows in step with the profile cells and turns commands from the cards and the app
 * bar into calls on ProfileActions. A change of the list, the current id or a listed profile's
 * busy marker leads to refresh(), which first lets follow() renew the busy watches and then builds
 * the rows anew. Longer work runs in detached coroutines, where a lifetime token tells
 * runUpdateAll, runExport and runPreview whether the page is still there. Reordering works on a
 * separate list, in the order beginReorder, moveInReorder, commitReorder.
 */
#include "views/profiles/profiles_page.h"

#include "common/caught.h"
#include "common/completer.h"
#include "common/detached_task.h"
#include "l10n/app_localizations.h"
#include "models/common/dialog_records.h"
#include "models/profile/profile_files.h"
#include "providers/app/view_cells.h"
#include "views/connection/catalogue_age_texts.h"
#include "views/profiles/export_name.h"
#include "views/profiles/profile_actions.h"
#include "views/profiles/profile_order.h"

#include <QVariantMap>

#include <variant>

using namespace Qt::StringLiterals;

ProfilesPage::ProfilesPage(Cells cells, ProfileActions &actions, QObject *parent)
    : RecordListModel<ProfileRow>(parent), _cells(cells), _actions(actions) {
    // The listeners ignore the values they are given, as refresh() reads the cells itself.
    _cells.profiles.listen(this, [this](const QList<Profile> &, const QList<Profile> &) { refresh(); });
    _cells.currentId.listen(this, [this](const std::optional<qint64> &, const std::optional<qint64> &) { refresh(); });
    _cells.view.loadingProvider(LoadingTag::profiles).listen(this, [this](bool, bool) { Q_EMIT loadingChanged(); });
    // Fills the rows once by hand, so a new page need not wait for a change to show its cards.
    refresh();
}

// Ends the lifetime before any member is destroyed, so a coroutine that resumes later finds its
// token ended.
ProfilesPage::~ProfilesPage() { _lifetime.end(); }

bool ProfilesPage::loading() const { return _cells.view.loadingProvider(LoadingTag::profiles).value(); }

// Rebuilds the map of busy watches to match the list: a watch already held for an id is moved over
// with its listener, and only a new id gets a fresh one. After it, every listed id has an entry in
// _busy.
void ProfilesPage::follow(const QList<Profile> &profiles) {
    std::map<qint64, Watch<StateCell<bool>>> next;
    for (const Profile &p : profiles) {
        if (auto it = _busy.find(p.id); it != _busy.end()) {
            next.emplace(p.id, std::move(it->second));
            continue;
        }
        // Each card follows only its own profile's busy marker.
        auto watch = _cells.view.isUpdatingProvider.watch(ProfileExtension::updatingKey(p));
        watch->listen(this, [this](bool, bool) { refresh(); });
        next.emplace(p.id, std::move(watch));
    }
    // What is left in the old map belongs to ids no longer listed; those watches are dropped here.
    _busy = std::move(next);
}

void ProfilesPage::refresh() {
    const QList<Profile> profiles = _cells.profiles.value();
    // Must come before the rows are built: _busy.at() below throws for an id that has no watch
    // yet.
    follow(profiles);
    const std::optional<qint64> currentId = _cells.currentId.value();
    const CatalogueAgeTexts ages;
    const QString infinite = AppLocalizations().infiniteTime();
    QList<ProfileRow> next;
    next.reserve(profiles.size());
    for (const Profile &p : profiles)
        next.append(ProfileRow::of(p, currentId, _busy.at(p.id)->value(), ages, infinite));
    const int before = count();
    // Rows are matched by id, so a profile whose label or usage changed still counts as the same
    // card.
    placeRows(std::move(next), [](const ProfileRow &a, const ProfileRow &b) { return a.id == b.id; });
    if (count() != before) Q_EMIT countChanged();
}

// Searches the stored list rather than the rows, so an empty result means that the profile is gone
// now, even if a card was just tapped.
std::optional<Profile> ProfilesPage::find(qint64 id) const {
    return ProfilesExt::getProfile(_cells.profiles.value(), id);
}

void ProfilesPage::select(qint64 id) {
    // Setting the same id again changes nothing: the cell keeps equal values.
    _cells.currentId.set(id);
}

void ProfilesPage::updateAll() {
    if (_updatingAll) return;
    QList<Profile> subscriptions;
    for (const Profile &p : _cells.profiles.value())
        if (p.type() == ProfileType::url) subscriptions.append(p);
    // Set before the run starts, because the run clears it at its end, and with no subscriptions
    // that end can come at once.
    _updatingAll = true;
    Q_EMIT updatingAllChanged();
    runDetached(runUpdateAll(std::move(subscriptions)));
}

QCoro::Task<> ProfilesPage::runUpdateAll(QList<Profile> subscriptions) {
    // Taken before the first wait, while the page surely exists; after a wait only the token can
    // tell.
    const Lifetime::Token life = _lifetime.token();
    // All at once; each failure lands in its profile's slot so the dialog
    // lists them in the page's order whatever order they finished in.
    struct Shared {
        QList<std::optional<UpdatingMessage>> failures;
        qsizetype pending = 0;
        Completer<std::monostate> done;
    };
    // Shared by the updates and this coroutine, so the slots and the counter last until the final
    // update has finished, whoever is left by then.
    auto shared = std::make_shared<Shared>();
    // One slot per subscription: with three of them and the second failing, the slots end as
    // empty, message, empty, and the dialog gets one entry.
    shared->failures.resize(subscriptions.size());
    shared->pending = subscriptions.size();
    // With nothing to update no task would ever count down to 0, and the wait below would not end.
    if (shared->pending == 0) shared->done.complete({});
    for (qsizetype i = 0; i < subscriptions.size(); ++i) {
        // The lambda captures nothing and takes all it needs as parameters: those are kept in the
        // coroutine's frame, while captures would go with the temporary lambda. It also does not
        // touch the page, so an update can outlast it.
        runDetached(
            [](ProfileActions &actions, Profile profile, qsizetype slot, std::shared_ptr<Shared> s) -> QCoro::Task<> {
                QString error;
                // A throw has to end as a message here. If it left the coroutine, pending would
                // not reach 0 and updatingAll would stay set.
                try {
                    error = co_await actions.update(profile);
                } catch (...) {
                    logCaught(u"ProfilesPage: update"_s);
                    error = exceptionMessage(std::current_exception());
                }
                if (!error.isEmpty()) {
                    UpdatingMessage message;
                    message.label = ProfileExtension::realLabel(profile);
                    message.message = error;
                    s->failures[slot] = message;
                }
                // Counted down on success and failure alike; the last one to finish wakes
                // runUpdateAll.
                if (--s->pending == 0) s->done.complete({});
            }(_actions, subscriptions.at(i), i, shared));
    }
    co_await shared->done;
    // Past this point members are used and signals sent, which needs the page to be there.
    if (life.ended()) co_return;
    QVariantList messages;
    for (const auto &failure : std::as_const(shared->failures))
        if (failure) messages.append(QVariantMap{{u"label"_s, failure->label}, {u"message"_s, failure->message}});
    if (!messages.isEmpty()) Q_EMIT updateFailures(messages);
    _updatingAll = false;
    Q_EMIT updatingAllChanged();
}

// An id no longer stored, or a profile that is not a subscription, is passed over silently.
void ProfilesPage::sync(qint64 id) {
    const std::optional<Profile> profile = find(id);
    if (!profile || profile->type() != ProfileType::url) return;
    runDetached(_actions.sync(*profile));
}

void ProfilesPage::remove(qint64 id) { runDetached(runRemove(id)); }

QCoro::Task<> ProfilesPage::runRemove(qint64 id) {
    const AppLocalizations texts;
    const bool confirmed = co_await _actions.confirm(texts.tip(), texts.deleteTip(texts.profile()));
    if (!confirmed) co_return;
    co_await _actions.remove(id);
}

void ProfilesPage::exportFile(qint64 id) {
    if (const std::optional<Profile> profile = find(id)) runDetached(runExport(*profile));
}

QCoro::Task<> ProfilesPage::runExport(Profile profile) {
    const Lifetime::Token life = _lifetime.token();
    // Copied out because the profile is moved into the export call, while the id is needed after
    // it.
    const qint64 id = profile.id;
    // Worked out in a statement of its own: inside the call below it could read a profile already
    // moved from.
    const QString name = ExportName::forProfile(profile);
    const Result<std::optional<QString>> saved = co_await _actions.exportFile(std::move(profile), name);
    // Three outcomes: an error is shown, a success without a value ends quietly, and a success
    // with a value leads on to the closing notice.
    if (!saved) {
        _actions.notify(saved.error());
        co_return;
    }
    // The closing notice belongs to the card: none once it has gone.
    if (!saved.value() || life.ended() || !find(id)) co_return;
    _actions.notify(AppLocalizations().exportSuccess());
}

void ProfilesPage::preview(qint64 id) {
    if (const std::optional<Profile> profile = find(id)) runDetached(runPreview(*profile));
}

QCoro::Task<> ProfilesPage::runPreview(Profile profile) {
    const Lifetime::Token life = _lifetime.token();
    // Read before the wait, so the editor's title is the label the profile had when the preview
    // was asked for.
    const QString title = ProfileExtension::realLabel(profile);
    const QString text = co_await _actions.previewText(profile.id);
    // No editor for a card that has gone meanwhile.
    if (life.ended() || !find(profile.id)) co_return;
    Q_EMIT previewReady(title, text);
}

// Like sync(), for subscriptions only; for others neither the clipboard nor the notice is touched.
void ProfilesPage::copyLink(qint64 id) {
    const std::optional<Profile> profile = find(id);
    if (!profile || profile->type() != ProfileType::url) return;
    _actions.copyText(profile->url);
    _actions.notify(AppLocalizations().copySuccess());
}

void ProfilesPage::beginReorder() {
    // A snapshot: later changes of the cell do not reach the working list. Calling this again
    // throws away moves not yet committed.
    _working = _cells.profiles.value();
    Q_EMIT reorderLabelsChanged();
}

QStringList ProfilesPage::reorderLabels() const {
    QStringList labels;
    for (const Profile &p : _working) labels.append(ProfileExtension::realLabel(p));
    return labels;
}

// Indices out of range leave the list as it was, though the labels are announced all the same.
// `to` is the slot counted before the row is taken out.
void ProfilesPage::moveInReorder(int from, int to) {
    _working = ProfileOrder::moved(std::move(_working), from, to);
    Q_EMIT reorderLabelsChanged();
}

// Needs beginReorder first, as otherwise an empty list is handed over. The list is cleared only
// after the call has received it, which also empties the sheet's labels.
void ProfilesPage::commitReorder() {
    _actions.reorder(_working);
    _working.clear();
    Q_EMIT reorderLabelsChanged();
}
