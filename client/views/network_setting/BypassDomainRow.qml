import QtQuick
import Pelko
import Pelko.App

// The domains that bypass the system proxy, edited on the list page.
ListItem {
    id: row
    required property NetworkSettingModel network
    objectName: "bypassDomainRow"
    title: L10n.bypassDomain
    subtitle: L10n.bypassDomainDesc
    delegate: OpenDelegate {
        page: Component {
            ListInputPage {
                objectName: "bypassDomainPage"
                title: L10n.bypassDomain
                items: row.network.bypassDomain
            }
        }
        changedAction: function (list) { if (Array.isArray(list)) row.network.setBypassDomain(list) }
    }
}
