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
                 function (list) {
                     // The page hands back its model's string list, which is
                     // no JavaScript array; a page left without one stores nothing.
                     if (list === undefined || list === null || !row.network) return
                     row.network.setBypassDomain(list)
                 })
    }
}
