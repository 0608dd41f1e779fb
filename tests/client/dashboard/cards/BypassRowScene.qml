import QtQuick
import Pelko
import Pelko.App

// The system proxy sheet's rows on a page of a navigator, as a sheet over
// the home page finds one: the bypass row opens its list page there.
Rectangle {
    id: scene
    required property NetworkSettingModel network
    color: Theme.scheme.surface
    Navigator {
        id: nav
        objectName: "navigator"
        anchors.fill: parent
        initialItem: Item {
            SystemProxySettingRows { width: 500; network: scene.network }
        }
    }
    DialogHost { objectName: "dialogs" }
}
