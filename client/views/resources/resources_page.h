#pragma once

// The geodata resources page: the four files the engine uses, each with its
// size and age, its download address from the engine patch, a download now
// (busy while it runs) and the address's edit.

#include "common/lifetime.h"
#include "models/clash_config/clash_config.h"
#include "providers/cells/state_cell.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QtQml/qqmlregistration.h>

class AgeTexts;
class GeoDataSource;

struct GeoItem {
    QString label;
    QString key;  // of its address in GeoXUrl
    QString fileName;
};

namespace GeoItems {
// GEOIP, GEOSITE, MMDB and ASN, in the page's order.
const QList<GeoItem> &all();
// The address under `key`; "" for an unknown key.
QString address(const GeoXUrl &urls, const QString &key);
GeoXUrl withAddress(GeoXUrl urls, const QString &key, const QString &address);
}  // namespace GeoItems

// What the address dialog's result does.
namespace GeoAddressEdit {
enum class Outcome { nothing, invalid, updated };
// `result` is the dialog's (none when it closed without one), `shown` the
// address the row showed. An address starts with "http://", "https://" or
// "ftp://" as typed; what the engine makes of it shows when it downloads.
Outcome outcome(const std::optional<QString> &result, const QString &shown);
}  // namespace GeoAddressEdit

class ResourcesPage : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the resources services")

public:
    enum Role { LabelRole = Qt::UserRole + 1, AddressRole, DefaultAddressRole, FileLineRole, BusyRole };
    enum EditOutcome { Nothing, Invalid, Updated };
    Q_ENUM(EditOutcome)

    ResourcesPage(GeoDataSource &source, StateCell<ClashConfig> &patch, QString homeDir, QObject *parent = nullptr);
    ~ResourcesPage() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Downloads the row's file now; the row is busy until the engine answered.
    Q_INVOKABLE void sync(int row);
    // The address dialog's result for the row (undefined: closed without one).
    Q_INVOKABLE EditOutcome submitAddress(int row, const QVariant &result);
    [[nodiscard]] bool busy(int row) const { return _busy.value(row); }

private:
    QCoro::Task<> download(int row);
    void fileChanged(int row);

    GeoDataSource &_source;
    StateCell<ClashConfig> &_patch;
    QString _homeDir;
    GeoXUrl _urls;
    QList<bool> _busy;
    Lifetime _lifetime;
};
