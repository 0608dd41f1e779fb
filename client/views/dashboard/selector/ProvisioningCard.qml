pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// Stands in for the node selector while a new guest's private line is set
// up, and for a moment after. The steps are paced by two timers of their own
// in phase active only; the real progress shows only through the phase.
Rectangle {
    id: root
    objectName: "provisioningCard"
    enum RowState { Done, Progress, Waiting }

    property int phase: NodeSelectorModel.Active
    property int step: 0
    readonly property bool active: phase === NodeSelectorModel.Active
    readonly property color blue: Theme.status.progress
    readonly property color green: Theme.status.live
    readonly property color amber: Theme.status.warning

    color: Theme.scheme.surfaceContainerLow
    radius: 18
    border.width: 1
    border.color: Qt.rgba(Theme.scheme.outlineVariant.r, Theme.scheme.outlineVariant.g,
                          Theme.scheme.outlineVariant.b, 40 / 255)
    implicitHeight: column.implicitHeight + 36
    Accessible.role: Accessible.StaticText
    Accessible.name: title.text
    Accessible.ignored: !visible

    // The row's icon.
    function rowState(index: int): int {
        if (phase === NodeSelectorModel.Ready) return ProvisioningCard.Done
        if (phase === NodeSelectorModel.Slow) return index < 2 ? ProvisioningCard.Done : ProvisioningCard.Progress
        return index < step ? ProvisioningCard.Done : index === step ? ProvisioningCard.Progress : ProvisioningCard.Waiting
    }
    function rowText(index: int): string {
        if (index === 0) return L10n.provisionStepAccount
        if (index === 1) return L10n.provisionStepLine
        return phase === NodeSelectorModel.Ready ? L10n.provisionStepKeysDone : L10n.provisionStepKeys
    }

    Column {
        id: column
        x: 18
        y: 18
        width: parent.width - 36

        Row {
            spacing: 10
            width: parent.width
            Icon {
                objectName: "provisionIcon"
                anchors.verticalCenter: parent.verticalCenter
                size: 20
                name: root.phase === NodeSelectorModel.Slow ? "hourglass_top" : root.phase === NodeSelectorModel.Ready ? "check_circle" : "rocket_launch"
                color: root.phase === NodeSelectorModel.Slow ? root.amber : root.phase === NodeSelectorModel.Ready ? root.green : root.blue
            }
            Text {
                id: title
                objectName: "provisionTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 30
                text: root.phase === NodeSelectorModel.Slow ? L10n.provisionSlowTitle
                    : root.phase === NodeSelectorModel.Ready ? L10n.provisionReadyTitle : L10n.provisionTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.bodyMedium.family
                font.pixelSize: Theme.bodyMedium.pixelSize
                font.weight: 600
                color: Theme.scheme.onSurface
            }
        }
        Text {
            objectName: "provisionSubtitle"
            visible: root.active
            width: parent.width
            topPadding: 6
            // Under the title, at the reading start.
            leftPadding: LayoutMirroring.enabled ? 0 : 28
            rightPadding: LayoutMirroring.enabled ? 28 : 0
            text: L10n.provisionSubtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.labelSmall
            color: Theme.scheme.onSurfaceVariant
            opacity: 0.6
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
        Item { width: 1; height: 12 }
        Repeater {
            model: 3
            delegate: Item {
                id: row
                required property int index
                objectName: "stepRow" + index
                readonly property int iconState: root.rowState(index)
                readonly property bool emphasised: !root.active || index <= root.step
                width: column.width
                height: Math.max(18, stepText.implicitHeight) + 6

                // Anchored, not placed by x: right to left it goes to the
                // row's right end and the text beside it follows.
                Item {
                    id: slot
                    objectName: "stepIcon"
                    width: 18
                    height: 18
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    Icon {
                        anchors.centerIn: parent
                        visible: row.iconState === ProvisioningCard.Done
                        name: "check_circle"
                        size: 18
                        color: root.green
                    }
                    ProgressRing {
                        objectName: "stepSpinner"
                        anchors.centerIn: parent
                        visible: row.iconState === ProvisioningCard.Progress
                        width: 16
                        height: 16
                        strokeWidth: 2
                        color: root.phase === NodeSelectorModel.Slow ? root.amber : root.blue
                    }
                    Icon {
                        anchors.centerIn: parent
                        visible: row.iconState === ProvisioningCard.Waiting
                        name: "radio_button_unchecked"
                        size: 16
                        color: Theme.scheme.onSurfaceVariant
                        opacity: 0.38
                    }
                }
                Text {
                    id: stepText
                    objectName: "stepText"
                    anchors.left: slot.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, row.width - 28 - (note.visible ? note.implicitWidth + 8 : 0))
                    text: root.rowText(row.index)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.bodySmall.family
                    font.pixelSize: Theme.bodySmall.pixelSize
                    font.weight: row.emphasised ? 500 : 400
                    color: row.emphasised ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant
                    opacity: row.emphasised ? 1 : 0.5
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.ignored: !visible
                }
                Text {
                    id: note
                    objectName: "provisionSlowNote"
                    visible: root.phase === NodeSelectorModel.Slow && row.index === 2
                    anchors.left: stepText.right
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, row.width - 28 - stepText.width - 8))
                    text: L10n.provisionSlowNote
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font: Theme.labelSmall
                    color: Theme.status.warningText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.ignored: !visible
                }
            }
        }
        Item { width: 1; height: 10 }
        Text {
            objectName: "provisionFootnote"
            width: parent.width
            text: root.phase === NodeSelectorModel.Slow ? L10n.provisionSlowHint : L10n.provisionFootnote
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.labelSmall
            color: Theme.scheme.onSurfaceVariant
            opacity: 0.5
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }

    Timer {
        id: toLine
        interval: 700
        onTriggered: root.step = Math.max(root.step, 1)
    }
    Timer {
        id: toKeys
        interval: 1900
        onTriggered: root.step = 2
    }
    // Only a card made in phase active paces its steps; destroying the card
    // stops both timers.
    Component.onCompleted: {
        if (!root.active) return
        toLine.start()
        toKeys.start()
    }
}
