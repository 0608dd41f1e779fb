import QtQuick
import QtQuick.Controls.Basic
import Pelko

// Common components under Persian: rows, chips, buttons and controls laid out
// right to left, Qt's own Persian labels on the standard buttons, and a strip
// that stays left to right as the boot splash and the exit overlay do.
LayoutDirectionScope {
    Rectangle { anchors.fill: parent; color: Theme.scheme.surface }
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        y: 8
        spacing: 8
        GenerateSection {
            width: parent.width; title: L10n.settings; isFirst: true
            ListItem { width: parent.width; title: L10n.autoLaunch; subtitle: L10n.autoLaunchDesc
                delegate: ListSwitchDelegate { value: true } }
            ListItem { width: parent.width; title: L10n.minimizeOnExit; subtitle: L10n.minimizeOnExitDesc
                delegate: ListSwitchDelegate { value: false } }
            ListItem { width: parent.width; title: L10n.language; subtitle: L10n.followSystemLang
                leading: Component { Icon { name: "language" } } }
        }
        ListHeader { width: parent.width; title: L10n.proxyGroup
            IconButton { iconName: "arrow_back" }
            IconButton { iconName: "add" }
            IconButton { iconName: "more_vert" } }
        Row {
            spacing: 8
            CommonChip { label: L10n.rule; avatar: "bolt" }
            CommonChip { label: L10n.systemProxy; type: "delete" }
            FilledButton { text: L10n.connect }
            FilledButton { text: L10n.testLatency; tonal: true }
            TextButton { text: L10n.cancel }
        }
        Row {
            spacing: 16
            CommonCheckBox { value: true }
            CommonSwitch { value: true }
            CommonRadio { checkedState: true }
            Text { text: L10n.minutesAgo(5) + " · " + L10n.hoursAgo(1); font: Theme.bodyLarge
                color: Theme.scheme.onSurface; anchors.verticalCenter: parent.verticalCenter }
        }
        Text {
            width: parent.width
            text: L10n.shareMsgTemplate("https://pelko.example/ref=app")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.scheme.onSurfaceVariant
        }
        DialogButtonBox {
            standardButtons: DialogButtonBox.Ok | DialogButtonBox.Cancel
        }
        LayoutDirectionScope {
            objectName: "leftToRightStrip"
            leftToRight: true
            width: parent.width
            height: 48
            Rectangle { anchors.fill: parent; radius: 12; color: Theme.scheme.surfaceContainerHigh }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Icon { name: "bolt"; anchors.verticalCenter: parent.verticalCenter }
                Text { text: L10n.appBrand + " · " + L10n.exitingDisconnecting; font: Theme.bodyLarge
                    color: Theme.scheme.onSurface; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }
}
