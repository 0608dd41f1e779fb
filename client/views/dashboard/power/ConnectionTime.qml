import QtQuick
import Pelko
import Pelko.App

// How long the proxy has run, and below it the pill that tells where the
// current connection attempt stands. While the attempt has checks the pill
// opens their details: a dialog in a window 600 wide or wider, a bottom sheet
// in a narrower one.
Item {
    id: root
    required property PowerButtonController controller
    required property ConnectFlowSheetModel flowSheet
    // Where the details open; found beside or above this item when not given.
    property Item dialogHost: null
    property Item sheetHost: null
    readonly property color pillTint: {
        if (controller.pillError) return Theme.scheme.error
        if (controller.pillDimmed) {
            const c = Theme.scheme.onSurfaceVariant
            return Qt.rgba(c.r, c.g, c.b, 0.5)
        }
        return controller.pillFixedColor
    }

    // The label's colour: the tint's text role, readable on the pill.
    readonly property color pillText: controller.pillDimmed ? Theme.scheme.onSurfaceVariant
                                      : Theme.status.textFor(pillTint, Theme.scheme.isDark)
    objectName: "connectionTime"
    implicitWidth: Math.max(time.implicitWidth, pill.width)
    implicitHeight: column.implicitHeight

    function showConnectFlowSheet() {
        const sheetComponent = Qt.createComponent("ConnectFlowSheet.qml")
        const narrow = (root.Window.width > 0 ? root.Window.width : root.width) < 600
        const sheets = root.sheetHost ? root.sheetHost : _nearest("lastSheet")
        if (narrow && sheets) {
            const content = sheets["showSheet"](sheetComponent, null, { isScrollControlled: true })
            content.model = root.flowSheet
            return content
        }
        const dialogs = root.dialogHost ? root.dialogHost : ViewContext.dialogHostFor(root)
        if (!dialogs) return null
        return dialogs["showCommonDialog"](sheetComponent, { model: root.flowSheet, sheetType: "dialog" }, null)
    }
    // The nearest item that is this one, an ancestor, or a direct child of
    // one of them, and has the property `marker`.
    function _nearest(marker: string): Item {
        for (let p = root; p; p = p.parent) {
            if (p[marker] !== undefined) return p
            for (let i = 0; i < p.children.length; ++i)
                if (p.children[i][marker] !== undefined) return p.children[i]
        }
        return null
    }

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10

        Text {
            id: time
            objectName: "connectionTimeText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.controller.timeText
            Accessible.role: Accessible.StaticText
            Accessible.name: L10n.connection + " " + text
            Accessible.ignored: !visible
            Accessible.readOnly: true
            textFormat: Text.PlainText
            font.family: Theme.headlineLarge.family
            font.pixelSize: Theme.headlineLarge.pixelSize
            font.weight: 200
            font.letterSpacing: 6
            color: root.controller.timeLive ? Theme.status.liveText : Theme.scheme.onSurface
            Behavior on color { ColorAnimation { duration: 400
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic } }
        }

        Rectangle {
            id: pill
            objectName: "statusPill"
            readonly property bool clickable: root.controller.pillHasSteps
            anchors.horizontalCenter: parent.horizontalCenter
            width: pillRow.implicitWidth + 24
            height: pillRow.implicitHeight + 12
            radius: UiGeometry.pillRadius(height, Screen.devicePixelRatio)
            color: Qt.rgba(root.pillTint.r, root.pillTint.g, root.pillTint.b, root.pillTint.a * 0.12)
            border.width: 1
            border.color: Qt.rgba(root.pillTint.r, root.pillTint.g, root.pillTint.b, root.pillTint.a * 0.25)
            Behavior on color { ColorAnimation { duration: 350 } }
            Behavior on border.color { ColorAnimation { duration: 350 } }
            Behavior on width { NumberAnimation { duration: 350 } }

            activeFocusOnTab: clickable
            Accessible.role: clickable ? Accessible.Button : Accessible.StaticText
            Accessible.name: pillLabel.text
            Accessible.ignored: !visible
            Accessible.onPressAction: if (pill.clickable) root.showConnectFlowSheet()
            Keys.onSpacePressed: if (pill.clickable) root.showConnectFlowSheet()
            Keys.onReturnPressed: if (pill.clickable) root.showConnectFlowSheet()
            Keys.onEnterPressed: if (pill.clickable) root.showConnectFlowSheet()

            Row {
                id: pillRow
                anchors.centerIn: parent
                spacing: 6

                Item {
                    id: dot
                    objectName: "statusDot"
                    width: 7
                    height: 7
                    anchors.verticalCenter: parent.verticalCenter
                    // The dot breathes while live; otherwise it rests at its size.
                    readonly property real breath: root.controller.motion.breath
                    PowerDisc {
                        anchors.centerIn: parent
                        width: 7 + 2 * 12
                        height: width
                        diameter: 7
                        // Scaled, not painted larger: the glow is drawn once
                        // and each breath only moves the picture.
                        scale: dot.breath
                        fillFrom: root.pillTint
                        fillTo: root.pillTint
                        glowColor: root.controller.timeLive
                                   ? Qt.rgba(root.pillTint.r, root.pillTint.g, root.pillTint.b, root.pillTint.a * 0.5)
                                   : "transparent"
                        glowSpread: 1
                        glowBlur: 4
                        shadowColor: "transparent"
                    }
                }
                Text {
                    id: pillLabel
                    objectName: "statusPillLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.controller.pillLabel
                    textFormat: Text.PlainText
                    font.family: Theme.labelSmall.family
                    font.pixelSize: Theme.labelSmall.pixelSize
                    font.weight: 600
                    font.letterSpacing: 0.3
                    color: root.pillText
                }
                Icon {
                    objectName: "statusPillChevron"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: pill.clickable
                    name: "chevron_right"
                    size: 14
                    color: root.pillTint
                    opacity: 0.8
                }
            }

            MouseArea {
                objectName: "statusPillArea"
                anchors.fill: parent
                enabled: pill.clickable
                cursorShape: pill.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: root.showConnectFlowSheet()
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                radius: UiGeometry.pillRadius(height, Screen.devicePixelRatio)
                color: "transparent"
                border.width: 2
                border.color: Theme.scheme.primary
                visible: pill.activeFocus
            }
        }
    }
}
