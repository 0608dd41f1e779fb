pragma ComponentBehavior: Bound
import QtQuick
import Pelko

// The wallet line of a purchase: the balance (or the last known one) and why
// it cannot be trusted, with a refresh that waits out the pause after a load.
Item {
    id: line
    property var lines: []
    property bool loading: false
    property bool canRefresh: false
    signal refresh()
    implicitHeight: Math.max(56, column.implicitHeight + 16)
    Icon {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: "account_balance_wallet"
        size: 24
        color: Theme.scheme.onSurfaceVariant
    }
    Column {
        id: column
        anchors.left: icon.right
        anchors.leftMargin: 16
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Text {
            width: parent.width
            text: L10n.walletBalance
            textFormat: Text.PlainText
            font: Theme.bodyLarge
            color: Theme.scheme.onSurface
        }
        Repeater {
            model: line.lines
            delegate: Text {
                required property string modelData
                width: column.width
                text: modelData
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                font: Theme.bodyMedium
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }
    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        CommonCircleLoading {
            objectName: "walletLoading"
            anchors.centerIn: parent
            width: 24
            height: 24
            visible: line.loading
        }
        IconButton {
            objectName: "walletRefresh"
            anchors.centerIn: parent
            visible: !line.loading
            enabled: line.canRefresh
            iconName: "refresh"
            text: line.canRefresh ? L10n.refresh : L10n.walletRefreshWait
            onClicked: line.refresh()
        }
    }
}
