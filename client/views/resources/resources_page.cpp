/*
 * Lists the geodata files as rows of a Qt list model, joining a fixed item table with addresses
 * from the engine patch, file facts read from the home directory and a busy flag per row. Row
 * numbers index both the table and the flags, so the two must keep the same size. A download marks
 * its row busy, waits for the engine and reports an error in the log and a dialog. An address edit
 * goes to the patch cell, and the page keeps a copy of the addresses to notice when they change.
 */
#include "views/resources/resources_page.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/string_ext.h"
#include "models/common/display_texts.h"
#include "views/connection/catalogue_age_texts.h"
#include "views/resources/geo_data_source.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

const QList<GeoItem> &GeoItems::all() {
    static const QList<GeoItem> items{{u"GEOIP"_s, u"geoip"_s, u"GEOIP.dat"_s},
                                      {u"GEOSITE"_s, u"geosite"_s, u"GEOSITE.dat"_s},
                                      {u"MMDB"_s, u"mmdb"_s, u"GEOIP.metadb"_s},
                                      {u"ASN"_s, u"asn"_s, u"ASN.mmdb"_s}};
    return items;
}

QString GeoItems::address(const GeoXUrl &urls, const QString &key) {
    if (key == u"geoip") return urls.geoip;
    if (key == u"geosite") return urls.geosite;
    if (key == u"mmdb") return urls.mmdb;
    if (key == u"asn") return urls.asn;
    return {};
}

// Works on its own copy of the addresses: one is replaced, the others stay, and an unknown key
// returns them unchanged.
GeoXUrl GeoItems::withAddress(GeoXUrl urls, const QString &key, const QString &address) {
    if (key == u"geoip") urls.geoip = address;
    else if (key == u"geosite") urls.geosite = address;
    else if (key == u"mmdb") urls.mmdb = address;
    else if (key == u"asn") urls.asn = address;
    return urls;
}

// Closing without a result and submitting the address already shown both count as nothing, so the
// URL check runs only on a changed address.
GeoAddressEdit::Outcome GeoAddressEdit::outcome(const std::optional<QString> &result, const QString &shown) {
    if (!result || *result == shown) return Outcome::nothing;
    return StringExtension::isUrl(*result) ? Outcome::updated : Outcome::invalid;
}

ResourcesPage::ResourcesPage(GeoDataSource &source, StateCell<ClashConfig> &patch, QString homeDir, QObject *parent)
    : QAbstractListModel(parent), _source(source), _patch(patch), _homeDir(std::move(homeDir)),
      _urls(patch.value().geoXUrl), _busy(GeoItems::all().size(), false) {
    patch.listen(this, [this](const ClashConfig &, const ClashConfig &next) {
        // A patch change that leaves the addresses alone redraws nothing.
        if (next.geoXUrl == _urls) return;
        _urls = next.geoXUrl;
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {AddressRole, DefaultAddressRole});
    });
}

ResourcesPage::~ResourcesPage() = default;

int ResourcesPage::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(GeoItems::all().size());
}

QVariant ResourcesPage::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const GeoItem &item = GeoItems::all().at(index.row());
    switch (role) {
    case LabelRole:
        return item.label;
    case AddressRole:
        return GeoItems::address(_urls, item.key);
    case DefaultAddressRole:
        return GeoItems::address(GeoXUrl{}, item.key);
    case FileLineRole: {
        // Read again at every redraw; a missing file gives a blank line.
        const QFileInfo file(_homeDir + u'/' + item.fileName);
        if (!file.isFile()) return QString();
        return fileInfoText(FileInfo{file.size(), file.lastModified()});
    }
    case BusyRole:
        return _busy.at(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> ResourcesPage::roleNames() const {
    return {{LabelRole, "label"},
            {AddressRole, "address"},
            {DefaultAddressRole, "defaultAddress"},
            {FileLineRole, "fileLine"},
            {BusyRole, "busy"}};
}

void ResourcesPage::fileChanged(int row) { Q_EMIT dataChanged(index(row), index(row), {FileLineRole, BusyRole}); }

void ResourcesPage::sync(int row) {
    // A row already downloading is refused, so this page does not run two downloads of one file at
    // once.
    if (row < 0 || row >= rowCount() || _busy.at(row)) return;
    runDetached(download(row));
}

QCoro::Task<> ResourcesPage::download(int row) {
    // Taken before the wait, since the page may be destroyed during it; the token lives in the
    // coroutine and can still be asked afterwards.
    const Lifetime::Token life = _lifetime.token();
    const GeoItem item = GeoItems::all().at(row);
    _busy[row] = true;
    fileChanged(row);
    QString error;
    try {
        UpdateGeoDataParams params;
        params.geoType = item.label;
        params.geoName = item.fileName;
        error = co_await _source.updateGeoData(std::move(params));
    } catch (...) {
        logCaught(u"ResourcesPage: updateGeoData"_s);
        error = exceptionMessage(std::current_exception());
    }
    // Nothing below may run once the page has gone, so this check stands before the busy flag is
    // cleared.
    if (life.ended()) co_return;
    _busy[row] = false;
    fileChanged(row);
    if (error.isEmpty()) co_return;
    CommonPrint::instance().log(u"updateGeoData "_s + item.label + u" ===> "_s + error, LogLevel::warning);
    _source.showMessage(QString(), error);
}

ResourcesPage::EditOutcome ResourcesPage::submitAddress(int row, const QVariant &result) {
    if (row < 0 || row >= rowCount()) return Nothing;
    const GeoItem &item = GeoItems::all().at(row);
    // An undefined or null result means the dialog gave none, while an empty string counts as a
    // typed address.
    const std::optional<QString> given =
        result.isValid() && !result.isNull() ? std::optional<QString>(result.toString()) : std::nullopt;
    switch (GeoAddressEdit::outcome(given, GeoItems::address(_urls, item.key))) {
    case GeoAddressEdit::Outcome::nothing:
        return Nothing;
    case GeoAddressEdit::Outcome::invalid:
        _source.showMessage(item.label, u"Invalid url"_s);
        return Invalid;
    case GeoAddressEdit::Outcome::updated:
        break;
    }
    const QString address = *given;
    _patch.update([&](ClashConfig config) {
        // Starts from the config the cell passes in, so its other addresses and settings are kept.
        config.geoXUrl = GeoItems::withAddress(config.geoXUrl, item.key, address);
        return config;
    });
    // Copied back before the signal, so a view that reads the row in response gets the new
    // address.
    _urls = _patch.value().geoXUrl;
    Q_EMIT dataChanged(index(row), index(row), {AddressRole});
    return Updated;
}
