#pragma once

// The profiles page: one card per profile in store order, the current one
// marked; tapping a card makes its profile current; the card menu's sync,
// export, copy link and delete; the app bar's update of all subscriptions
// (all at once, failures gathered into one dialog) and the reorder sheet's
// working list. Each opening of the page gets an object of its own.

#include "common/lifetime.h"
#include "common/record_list_model.h"
#include "providers/cells/keyed_cells.h"
#include "providers/cells/state_cell.h"
#include "views/profiles/profile_rows.h"

#include <QCoroTask>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>

class ProfileActions;
class ViewCells;

#ifdef Q_MOC_RUN
class ProfilesPage : public QAbstractListModel {
#else
class ProfilesPage : public RecordListModel<ProfileRow> {
#endif
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the profiles services")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool updatingAll READ updatingAll NOTIFY updatingAllChanged)
    Q_PROPERTY(QStringList reorderLabels READ reorderLabels NOTIFY reorderLabelsChanged)

public:
    struct Cells {
        StateCell<QList<Profile>> &profiles;
        StateCell<std::optional<qint64>> &currentId;
        ViewCells &view;
    };
    ProfilesPage(Cells cells, ProfileActions &actions, QObject *parent = nullptr);
    ~ProfilesPage() override;

    [[nodiscard]] int count() const { return int(rows().size()); }
    [[nodiscard]] bool loading() const;
    [[nodiscard]] bool updatingAll() const { return _updatingAll; }
    [[nodiscard]] QStringList reorderLabels() const;
    [[nodiscard]] const QList<Profile> &workingList() const { return _working; }

    Q_INVOKABLE void select(qint64 id);
    // Nothing while an update of all profiles runs.
    Q_INVOKABLE void updateAll();
    Q_INVOKABLE void sync(qint64 id);
    Q_INVOKABLE void remove(qint64 id);
    Q_INVOKABLE void exportFile(qint64 id);
    Q_INVOKABLE void copyLink(qint64 id);
    // Builds the final configuration; `previewReady` hands it over while the
    // card is still there.
    Q_INVOKABLE void preview(qint64 id);

    // The reorder sheet: a copy of the shown list, moved about by drops,
    // handed to the store by commit only.
    Q_INVOKABLE void beginReorder();
    Q_INVOKABLE void moveInReorder(int from, int to);
    Q_INVOKABLE void commitReorder();

    // The page's rows now (it follows its cells on the next turn by itself).
    void refresh();

Q_SIGNALS:
    void countChanged();
    void loadingChanged();
    void updatingAllChanged();
    void reorderLabelsChanged();
    // Updates of all profiles that failed: [{label, message}], in list order.
    void updateFailures(const QVariantList &messages);
    // The read-only editor's title and text of a preview.
    void previewReady(const QString &title, const QString &text);

private:
    [[nodiscard]] std::optional<Profile> find(qint64 id) const;
    void follow(const QList<Profile> &profiles);
    QCoro::Task<> runUpdateAll(QList<Profile> subscriptions);
    QCoro::Task<> runRemove(qint64 id);
    QCoro::Task<> runExport(Profile profile);
    QCoro::Task<> runPreview(Profile profile);

    Cells _cells;
    ProfileActions &_actions;
    std::map<qint64, Watch<StateCell<bool>>> _busy;
    bool _updatingAll = false;
    QList<Profile> _working;
    Lifetime _lifetime;
};
