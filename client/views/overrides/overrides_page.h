#pragma once

// One profile's overrides as its page shows them: the mode (standard or
// script), the profile's added rules with the page's own selection, the global
// rules with whether this profile switches each off, and the stored scripts
// with the one chosen. Every change is stored at once through the cells; the
// page keeps only the selection, in a selection cell under a key made for it,
// so each opening starts with none. Rule ids cross to the view as text.

#include "common/lifetime.h"
#include "common/record_list_model.h"
#include "providers/cells/keyed_cells.h"
#include "providers/cells/state_cell.h"
#include "views/overrides/added_rule_row.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class GlobalRules;
class ProfileActions;
class ProfileAddedRules;
class ProfileDisabledRuleIds;
class Profiles;
class RuleCells;
class Scripts;
class ViewCells;
struct Profile;

#ifdef Q_MOC_RUN
class OverridesPage : public QAbstractListModel {
#else
class OverridesPage : public RecordListModel<AddedRuleRow> {
#endif
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the profiles services")
    Q_PROPERTY(bool script READ script NOTIFY profileChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    // [{ruleId, value, enabled}] in stored order.
    Q_PROPERTY(QVariantList globalRules READ globalRules NOTIFY globalRulesChanged)
    // [{scriptId, label, chosen}] in stored order.
    Q_PROPERTY(QVariantList scripts READ scripts NOTIFY scriptsChanged)

public:
    struct Cells {
        Profiles &profiles;
        Scripts &scripts;
        RuleCells &rules;
        ViewCells &view;
    };
    // `applyLater` applies the current profile again after the next frame.
    OverridesPage(qint64 profileId, Cells cells, ProfileActions &actions, std::function<void()> applyLater,
                  QObject *parent = nullptr);
    ~OverridesPage() override;

    [[nodiscard]] bool script() const;
    [[nodiscard]] int count() const { return int(rows().size()); }
    [[nodiscard]] int selectedCount() const { return int(selection().size()); }
    [[nodiscard]] QVariantList globalRules() const;
    [[nodiscard]] QVariantList scripts() const;
    [[nodiscard]] QSet<QString> selection() const;

    // Stores the mode; leaving standard mode drops the selection with it.
    Q_INVOKABLE void setScript(bool script);
    Q_INVOKABLE void toggleSelected(const QString &ruleId);
    // Every added rule, or none when every one is selected already.
    Q_INVOKABLE void selectAll();
    // The back action: true when the page may close; a selection is cleared
    // first and the page stays.
    Q_INVOKABLE bool back();
    // A rule from the rule dialog: `ruleId` "" for a new one (on top), else
    // the edited rule's id (replaced in place, its key kept).
    Q_INVOKABLE void putRule(const QString &ruleId, const QString &value);
    // The list view's drop: `to` counts the moved rule in its old place.
    Q_INVOKABLE void move(int from, int to);
    // Asks, then deletes the selected rules for every profile.
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void setGlobalEnabled(const QString &ruleId, bool enabled);
    // The chosen script again clears the choice.
    Q_INVOKABLE void chooseScript(const QString &scriptId);
    // Builds the final configuration; `previewReady` hands it over while
    // the page is still there.
    Q_INVOKABLE void preview();
    // The page goes away: the current profile is applied again, once.
    Q_INVOKABLE void finish();

Q_SIGNALS:
    void profileChanged();
    void countChanged();
    void selectionChanged();
    void globalRulesChanged();
    void scriptsChanged();
    void previewReady(const QString &title, const QString &text);

private:
    [[nodiscard]] std::optional<Profile> profile() const;
    void setSelection(QSet<QString> ids);
    void refreshRows();
    QCoro::Task<> runDelete(QSet<qint64> ids);
    QCoro::Task<> runPreview(Profile profile);

    qint64 _profileId;
    Cells _cells;
    ProfileActions &_actions;
    std::function<void()> _applyLater;
    std::shared_ptr<ProfileAddedRules> _added;
    std::shared_ptr<GlobalRules> _global;
    std::shared_ptr<ProfileDisabledRuleIds> _disabled;
    Watch<StateCell<Shared<QSet<QString>>>> _selection;
    bool _finished = false;
    Lifetime _lifetime;
};
