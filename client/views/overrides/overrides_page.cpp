/*
 * Presents one profile's overrides as list rows and properties, and turns user actions into cell
 * writes. An action writes a cell, the cell's listener rebuilds the rows or emits a signal, and
 * the view reads again. The added rules and the selection together make the rows; the global rules
 * are joined with the profile's disabled ids. The coroutines that wait for an answer hold a
 * lifetime token, so they stop once the page is gone.
 */
#include "views/overrides/overrides_page.h"

#include "common/detached_task.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "models/profile/profile_files.h"
#include "providers/database/profile_cells.h"
#include "providers/database/rule_cells.h"
#include "providers/app/view_cells.h"
#include "views/profiles/profile_actions.h"

#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A cell that has no value yet reads as an empty list, so the callers need no separate case for
// it.
template <class T>
QList<T> listOf(const AsyncValue<QList<T>> &state) {
    return state.value.value_or(QList<T>{});
}

// toLongLong() returns 0 on failure, which could pass for an id; the flag keeps the two apart.
// Empty text, letters and numbers beyond 64 bits give nullopt.
std::optional<qint64> idOf(const QString &text) {
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

}  // namespace

OverridesPage::OverridesPage(qint64 profileId, Cells cells, ProfileActions &actions, std::function<void()> applyLater,
                             QObject *parent)
    : RecordListModel<AddedRuleRow>(parent), _profileId(profileId), _cells(cells), _actions(actions),
      _applyLater(std::move(applyLater)), _added(cells.rules.profileAddedRules(profileId)),
      _global(cells.rules.globalRules()), _disabled(cells.rules.profileDisabledRuleIds(profileId)),
      _selection(cells.view.selectedItemsProvider.watch(Utils::id())) {
    // The mode and the chosen script are both fields of the profile, so a change in the profiles
    // announces both.
    _cells.profiles.cell().listen(this, [this](const QList<Profile> &, const QList<Profile> &) {
        Q_EMIT profileChanged();
        Q_EMIT scriptsChanged();
    });
    _cells.scripts.cell().listen(this, [this](const auto &, const auto &) { Q_EMIT scriptsChanged(); });
    _added->cell().listen(this, [this](const auto &, const auto &) { refreshRows(); });
    // globalRules() joins these two cells, so a change in either one makes its result stale.
    _global->cell().listen(this, [this](const auto &, const auto &) { Q_EMIT globalRulesChanged(); });
    _disabled->cell().listen(this, [this](const auto &, const auto &) { Q_EMIT globalRulesChanged(); });
    _selection->listen(this, [this](const auto &, const auto &) {
        refreshRows();
        Q_EMIT selectionChanged();
    });
    refreshRows();
}

// Ended before the members are destroyed, so a coroutine that resumes later sees it and leaves
// without touching the page.
OverridesPage::~OverridesPage() { _lifetime.end(); }

std::optional<Profile> OverridesPage::profile() const {
    return ProfilesExt::getProfile(_cells.profiles.value(), _profileId);
}

bool OverridesPage::script() const {
    const std::optional<Profile> p = profile();
    return p && p->overwriteType == OverwriteType::script;
}

QSet<QString> OverridesPage::selection() const { return *_selection->value(); }

void OverridesPage::setSelection(QSet<QString> ids) {
    // An equal set is not written. Otherwise a new shared set replaces the old one whole, leaving
    // a set that a reader still holds unchanged.
    if (ids == selection()) return;
    _selection->set(makeShared<QSet<QString>>(std::move(ids)));
}

void OverridesPage::refreshRows() {
    const QSet<QString> selected = selection();
    QList<AddedRuleRow> next;
    for (const Rule &rule : listOf(_added->state())) {
        const QString id = QString::number(rule.id);
        next.append(AddedRuleRow{id, rule.value, selected.contains(id)});
    }
    const int before = count();
    // Rows are matched by id alone, so a rule whose text or selected mark changed still counts as
    // the same row.
    placeRows(std::move(next), [](const AddedRuleRow &a, const AddedRuleRow &b) { return a.id == b.id; });
    if (count() != before) Q_EMIT countChanged();
}

QVariantList OverridesPage::globalRules() const {
    // With rules 1, 2 and 3 and the disabled ids {2}, the enabled flags come out true, false,
    // true. A disabled id without a matching rule has no effect.
    const QList<qint64> off = listOf(_disabled->state());
    QVariantList out;
    for (const Rule &rule : listOf(_global->state()))
        out.append(QVariantMap{
            {u"ruleId"_s, QString::number(rule.id)}, {u"value"_s, rule.value}, {u"enabled"_s, !off.contains(rule.id)}});
    return out;
}

QVariantList OverridesPage::scripts() const {
    const std::optional<Profile> p = profile();
    // Plain values: GCC 12 at -O3 takes an optional copied out of another
    // optional for uninitialised here.
    const bool anyChosen = p && p->scriptId.has_value();
    // The 0 is a filler: anyChosen is tested before the ids are compared, so a script with id 0 is
    // not marked by mistake.
    const qint64 chosenId = anyChosen ? *p->scriptId : 0;
    QVariantList out;
    for (const Script &s : listOf(_cells.scripts.state()))
        out.append(QVariantMap{{u"scriptId"_s, QString::number(s.id)},
                               {u"label"_s, s.label},
                               {u"chosen"_s, anyChosen && chosenId == s.id}});
    return out;
}

void OverridesPage::setScript(bool script) {
    const OverwriteType type = script ? OverwriteType::script : OverwriteType::standard;
    if (script) setSelection({});
    _cells.profiles.updateProfile(_profileId, [type](const Profile &p) {
        Profile next = p;
        next.overwriteType = type;
        return next;
    });
}

void OverridesPage::toggleSelected(const QString &ruleId) {
    QSet<QString> ids = selection();
    // remove() tells whether the id was there: with {1, 2} selected, toggling 2 leaves {1}, and
    // toggling it again brings back {1, 2}.
    if (!ids.remove(ruleId)) ids.insert(ruleId);
    setSelection(std::move(ids));
}

void OverridesPage::selectAll() {
    QSet<QString> all;
    for (const AddedRuleRow &row : rows()) all.insert(row.id);
    // Whole sets are compared, not sizes. With rows 1, 2 and 3, a selection of {1, 3} becomes {1,
    // 2, 3}, and the next call empties it. A selection that still holds the id of a vanished rule
    // differs, so it is replaced by the current ids.
    setSelection(selection() == all ? QSet<QString>{} : all);
}

bool OverridesPage::back() {
    if (script() || selection().isEmpty()) return true;
    setSelection({});
    return false;
}

void OverridesPage::putRule(const QString &ruleId, const QString &value) {
    if (ruleId.isEmpty()) {
        _added->put(Rule::create(value));
        return;
    }
    const std::optional<qint64> id = idOf(ruleId);
    if (!id) return;
    Rule rule;
    rule.id = *id;
    const QList<Rule> rules = listOf(_added->state());
    const auto it = std::find_if(rules.cbegin(), rules.cend(), [&](const Rule &r) { return r.id == *id; });
    // Starting from the stored rule keeps the fields other than the text. If the id is not in the
    // list, a rule with just this id and the new text is put.
    if (it != rules.cend()) rule = *it;
    rule.value = value;
    _added->put(rule);
}

void OverridesPage::move(int from, int to) { _added->order(from, to); }

void OverridesPage::deleteSelected() {
    QSet<qint64> ids;
    for (const QString &text : selection())
        if (const std::optional<qint64> id = idOf(text)) ids.insert(*id);
    if (ids.isEmpty()) return;
    // The ids are handed over by value, so a selection changed while the question is open does not
    // change what is deleted.
    runDetached(runDelete(std::move(ids)));
}

QCoro::Task<> OverridesPage::runDelete(QSet<qint64> ids) {
    // Taken before the wait, while the page surely exists; after it the token is asked before any
    // member is used.
    const Lifetime::Token life = _lifetime.token();
    const AppLocalizations texts;
    const bool confirmed = co_await _actions.confirm(texts.tip(), texts.deleteMultipTip(texts.rule()));
    if (!confirmed || life.ended()) co_return;
    _added->delAll(ids);
    setSelection({});
}

void OverridesPage::setGlobalEnabled(const QString &ruleId, bool enabled) {
    const std::optional<qint64> id = idOf(ruleId);
    if (!id) return;
    // The cell lists the rules switched off, so enabling removes the id and disabling adds it.
    if (enabled) _disabled->del(*id);
    else _disabled->put(*id);
}

void OverridesPage::chooseScript(const QString &scriptId) {
    const std::optional<qint64> id = idOf(scriptId);
    if (!id) return;
    _cells.profiles.updateProfile(_profileId, [&](const Profile &p) {
        Profile next = p;
        // With script 7 stored, choosing 7 stores no script and choosing 8 stores 8. The
        // comparison uses the profile being updated, not an earlier copy.
        next.scriptId = p.scriptId == *id ? std::nullopt : std::optional<qint64>(*id);
        return next;
    });
}

void OverridesPage::preview() {
    if (const std::optional<Profile> p = profile()) runDetached(runPreview(*p));
}

QCoro::Task<> OverridesPage::runPreview(Profile profile) {
    const Lifetime::Token life = _lifetime.token();
    // The label comes from the coroutine's own copy of the profile, so the title is that of the
    // moment the preview was asked for, even if the profile is renamed meanwhile.
    const QString title = ProfileExtension::realLabel(profile);
    const QString text = co_await _actions.previewText(profile.id);
    if (life.ended()) co_return;
    Q_EMIT previewReady(title, text);
}

void OverridesPage::finish() {
    if (_finished) return;
    // Set before the callback runs, so a second call returns early even if it comes from within
    // the callback.
    _finished = true;
    if (_applyLater) _applyLater();
}
