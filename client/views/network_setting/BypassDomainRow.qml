import QtQuick
import Pelko
import Pelko.App

// The domains that bypass the system proxy, edited on the list page.
ListItem {
    id: row
    property NetworkSettingModel network: null
    readonly property Component listPage: Qt.createComponent("qrc:/qt/qml/Pelko/ListInputPage.qml")
    objectName: "bypassDomainRow"
    title: L10n.bypassDomain
    subtitle: L10n.bypassDomainDesc
    function navigator() { return ViewContext.navigatorFor(row) }
    tapAction: function () {
        const nav = row.navigator()
        if (!nav || !row.network) return
        nav.open(row.listPage, { objectName: "bypassDomainPage", title: L10n.bypassDomain, items: row.network.bypassDomain },
                 function (list) { if (Array.isArray(list) && row.network) row.network.setBypassDomain(list) })
    }
}
