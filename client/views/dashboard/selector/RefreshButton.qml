import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Pelko
import Pelko.App

// Fetches the subscription again on request. The refresh itself lives in the
// application and runs on when this button goes; the receipt and the
// trouble dialog belong to the button and are skipped once it is gone.
T.AbstractButton {
    id: root
    objectName: "refreshButton"
    required property SubscriptionRefresher refresher
    required property ConnectionTroubleModel trouble
    // The dialog host; the nearest one above by default.
    property Item dialogHost: null
    property bool busy: false

    enabled: !busy
    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: L10n.refreshSub
    Accessible.ignored: !visible
    ToolTip.visible: hovered && !busy
    ToolTip.text: L10n.refreshSub
    ToolTip.delay: 500
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Accessible.onPressAction: if (root.enabled) root.clicked()
    Keys.onSpacePressed: root.clicked()
    onClicked: handleRefresh()

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio)
            color: Theme.scheme.primary
            opacity: root.busy ? 0 : root.down ? 0.1 : root.hovered ? 0.08 : 0
        }
        FocusRing { control: root; controlRadius: width / 2 }
    }
    contentItem: Item {
        Icon {
            objectName: "refreshIcon"
            anchors.centerIn: parent
            visible: !root.busy
            name: "refresh"
            size: 22
            color: Theme.scheme.primary
        }
        ProgressRing {
            objectName: "refreshSpinner"
            anchors.centerIn: parent
            visible: root.busy
            width: 18
            height: 18
            strokeWidth: 2
            color: Theme.scheme.primary
        }
    }

    function handleRefresh() {
        if (busy) return
        busy = true
        refresher.start()
    }
    TroubleFlow {
        id: troubleFlow
        trouble: root.trouble
        dialogHost: root.dialogHost
        onClosed: root.busy = false
        onRetry: root.handleRefresh()
    }
    Connections {
        target: root.refresher
        function onFinished(kind: int, error: string) {
            if (!root.busy) return
            root.busy = false
            if (kind === SubscriptionRefresher.Refreshed) troubleFlow.note(L10n.subRefreshSuccess, Theme.status.success, 2000)
            else if (kind === SubscriptionRefresher.Failed) troubleFlow.show()
        }
    }
}
