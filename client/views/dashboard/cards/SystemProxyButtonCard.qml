import QtQuick
import Pelko.App

// The quick-option card of its setting.
QuickOptionCard {
    id: root
    objectName: "systemProxyButtonCard"
    title: L10n.systemProxy
    iconName: "shuffle"
    sheet: Component {
        QuickOptionSheet {
            id: sheet
            objectName: "systemProxyButtonCardSheet"
            title: L10n.systemProxy
            SystemProxySettingRows { network: sheet.network }
        }
    }
}
