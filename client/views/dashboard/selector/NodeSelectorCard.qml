import QtQuick
import QtQuick.Templates as T
import Pelko
import Pelko.App

// The dashboard's node selector: the node that carries the traffic, or in
// its place the provisioning, first-fetch, failure or no-nodes card. Only the
// current-node card takes a tap: it asks for the node selection page.
Item {
    id: root
    objectName: "nodeSelectorCard"
    required property NodeSelectorModel model
    required property SubscriptionRefresher refresher
    required property ConnectionTroubleModel trouble
    required property NodeDelayTester tester
    property Item dialogHost: null
    readonly property int card: model.card
    readonly property bool provisioning: card === NodeSelectorModel.CardProvisioning || card === NodeSelectorModel.CardProvisionSlow
                                         || card === NodeSelectorModel.CardProvisionReady
    readonly property color frameBorder: Qt.rgba(Theme.scheme.outlineVariant.r, Theme.scheme.outlineVariant.g,
                                                 Theme.scheme.outlineVariant.b, 40 / 255)
    signal nodePageRequested()

    implicitHeight: provisioning ? (provisioningLoader.item ? (provisioningLoader.item as Item).implicitHeight : 0)
                  : card === NodeSelectorModel.CardFetching ? fetchingCard.implicitHeight
                  : card === NodeSelectorModel.CardFetchFailed ? failedCard.implicitHeight
                  : card === NodeSelectorModel.CardCurrentNode ? nodeCard.implicitHeight
                  : emptyCard.implicitHeight

    Component.onCompleted: model.shown = true
    Component.onDestruction: model.shown = false
    Connections {
        target: root.model
        function onNodePageRequested() { root.nodePageRequested() }
    }

    // A card made afresh each time provisioning starts, so its steps start
    // from the first; the phase follows while it stays.
    Loader {
        id: provisioningLoader
        width: parent.width
        active: root.provisioning
        onActiveChanged: if (active) setSource(Qt.resolvedUrl("ProvisioningCard.qml"), { phase: root.model.provisionPhase })
        Component.onCompleted: if (active) setSource(Qt.resolvedUrl("ProvisioningCard.qml"), { phase: root.model.provisionPhase })
        Binding {
            target: provisioningLoader.item
            property: "phase"
            value: root.model.provisionPhase
            when: provisioningLoader.item !== null
        }
    }

    BootstrapFetchingCard {
        id: fetchingCard
        width: parent.width
        visible: root.card === NodeSelectorModel.CardFetching
    }

    // The first fetch failed and there is nothing to show.
    Rectangle {
        id: failedCard
        objectName: "fetchFailedCard"
        visible: root.card === NodeSelectorModel.CardFetchFailed
        width: parent.width
        implicitHeight: Math.max(40, failedTexts.implicitHeight) + 36
        color: Theme.scheme.surfaceContainerLow
        radius: 18
        border.width: 1
        border.color: Theme.scheme.error
        Icon {
            id: failedIcon
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            name: "cloud_off"
            size: 22
            color: Theme.scheme.error
        }
        Column {
            id: failedTexts
            anchors.left: failedIcon.right
            anchors.leftMargin: 12
            anchors.right: failedRefresh.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: L10n.subscribeFetchFailed
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.bodyMedium.family
                font.pixelSize: Theme.bodyMedium.pixelSize
                font.weight: 600
                color: Theme.scheme.onSurface
            }
            Text {
                width: parent.width
                text: L10n.networkException
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.bodySmall
                color: Theme.scheme.onSurfaceVariant
                opacity: 0.7
            }
        }
        RefreshButton {
            id: failedRefresh
            objectName: "failedRefreshButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            refresher: root.refresher
            trouble: root.trouble
            dialogHost: root.dialogHost
        }
    }

    // The node that carries the traffic.
    Rectangle {
        id: nodeCard
        objectName: "currentNodeCard"
        visible: root.card === NodeSelectorModel.CardCurrentNode
        width: parent.width
        readonly property bool narrow: width < 440
        readonly property bool hasText: root.model.nodeText !== ""
        implicitHeight: (narrow ? line.height + 6 + buttons.height : Math.max(line.height, buttons.height)) + 32
        color: Theme.scheme.surfaceContainerLow
        radius: 18
        border.width: 1
        border.color: root.frameBorder

        T.AbstractButton {
            id: tap
            objectName: "currentNodeTap"
            anchors.fill: parent
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: L10n.currentNode + ": " + (nodeCard.hasText ? root.model.nodeText : L10n.tapToSelectNode)
            Accessible.ignored: !visible
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Accessible.onPressAction: if (enabled) clicked()
            Keys.onSpacePressed: clicked()
            onClicked: root.model.openNodePage()
            background: Item {
                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    color: Theme.scheme.onSurface
                    opacity: tap.down ? 0.08 : tap.hovered ? 0.04 : 0
                }
                FocusRing { control: tap; controlRadius: 18 }
            }
        }

        Item {
            id: line
            x: 16
            y: 16
            width: parent.width - 32
            height: Math.max(40, texts.implicitHeight)
            Icon {
                id: nodeIcon
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: "public"
                size: 22
                color: Theme.scheme.primary
            }
            Column {
                id: texts
                anchors.left: nodeIcon.right
                anchors.leftMargin: 12
                anchors.right: chevron.left
                anchors.rightMargin: nodeCard.narrow ? 8 : buttons.width + 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: L10n.currentNode
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.labelSmall
                    color: Theme.scheme.onSurfaceVariant
                }
                Text {
                    id: nodeText
                    objectName: "currentNodeText"
                    width: parent.width
                    text: nodeCard.hasText ? root.model.nodeText : L10n.tapToSelectNode
                    textFormat: Text.PlainText
                    // At the start of the line in the interface's direction,
                    // whatever the script of the node's name.
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    maximumLineCount: nodeCard.narrow ? 1000 : 2
                    elide: Text.ElideRight
                    font.family: Theme.bodyLarge.family
                    font.pixelSize: Theme.bodyLarge.pixelSize
                    font.weight: nodeCard.hasText ? 600 : 400
                    color: nodeCard.hasText ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant
                    opacity: nodeCard.hasText ? 1 : 0.6
                }
            }
            Icon {
                id: chevron
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"
                size: 22
                color: Theme.scheme.onSurfaceVariant
            }
        }
        // One row of buttons: after the texts when wide, in a row of its own
        // below, at the end, when narrow.
        Row {
            id: buttons
            objectName: "nodeButtons"
            spacing: 6
            // Placed by hand (it moves between the two forms), so mirrored by
            // hand: at the end of the line in the reading direction.
            readonly property real endX: nodeCard.narrow ? line.x + line.width - width
                                                         : line.x + line.width - chevron.width - width - 4
            x: LayoutMirroring.enabled ? nodeCard.width - endX - width : endX
            y: nodeCard.narrow ? line.y + line.height + 6 : line.y + (line.height - height) / 2
            DelayTestButton {
                id: delayButton
                anchors.verticalCenter: parent.verticalCenter
                visible: root.model.showDelayTest
                tester: root.tester
                node: root.model.testTarget
            }
            RefreshButton {
                objectName: "nodeRefreshButton"
                anchors.verticalCenter: parent.verticalCenter
                refresher: root.refresher
                trouble: root.trouble
                dialogHost: root.dialogHost
            }
        }
    }

    // Groups exist in no form the card can show.
    Rectangle {
        id: emptyCard
        objectName: "noNodesCard"
        visible: root.card === NodeSelectorModel.CardNoNodes
        width: parent.width
        implicitHeight: 40 + 32
        color: Theme.scheme.surfaceContainerLow
        radius: 18
        border.width: 1
        border.color: root.frameBorder
        Icon {
            id: emptyIcon
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "dns"
            size: 22
            color: Theme.scheme.onSurfaceVariant
        }
        ReadText {
            anchors.left: emptyIcon.right
            anchors.leftMargin: 12
            anchors.right: emptyRefresh.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.noNodesAvailable
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.bodyMedium
            color: Theme.scheme.onSurfaceVariant
            opacity: 0.7
        }
        RefreshButton {
            id: emptyRefresh
            objectName: "emptyRefreshButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            refresher: root.refresher
            trouble: root.trouble
            dialogHost: root.dialogHost
        }
    }
}
