import QtQuick
import Pelko
import Pelko.App
import QtQuick.Controls.Basic

// The outbound-mode pill and the Enhanced Mode (TUN) switch: one row when
// the three labels fit, else the TUN part under the pill.
Item {
    id: root
    required property SecondaryControlsModel model
    // Where dialogs open; found from the view when none is given.
    property Item dialogHost: null
    objectName: "secondaryControls"

    readonly property color violet: Theme.status.enhanced
    // The labels at their widest (weight 600) with the current text scale,
    // plus the fixed space around them.
    readonly property bool oneRow: ruleMetrics.advanceWidth + globalMetrics.advanceWidth
                                   + tunMetrics.advanceWidth + 203 <= width
    TextMetrics { id: ruleMetrics; font: root._measureFont; text: L10n.smartRouting }
    TextMetrics { id: globalMetrics; font: root._measureFont; text: L10n.globalProxyMode }
    TextMetrics { id: tunMetrics; font: root._measureFont; text: L10n.enhancedMode }
    readonly property font _measureFont: Qt.font({
        family: Theme.labelLarge.family,
        pixelSize: Theme.labelLarge.pixelSize,
        letterSpacing: Theme.labelLarge.letterSpacing,
        weight: 600
    })

    implicitWidth: 600
    implicitHeight: oneRow ? Math.max(pill.height, tun.height) : pill.height + 10 + tun.height

    function _host() { return dialogHost ? dialogHost : ViewContext.dialogHostFor(root) }
    function showEnhancedInfo() {
        const host = _host()
        if (!host) { console.warn("SecondaryControls: no dialog host"); return }
        host.showCommonDialog(infoDialog, {}, function () {})
    }
    Component { id: infoDialog; EnhancedInfoDialog {} }

    Rectangle {
        id: pill
        objectName: "modePill"
        anchors.left: parent.left
        y: root.oneRow ? (root.height - height) / 2 : 0
        width: Math.min(segments.implicitWidth + 6, root.width)
        height: segments.implicitHeight + 6
        radius: 12
        color: ColorExt.opacity50(Theme.scheme.surfaceContainerHighest)
        Row {
            id: segments
            x: 3
            y: 3
            ModeSegment {
                objectName: "modeRule"
                text: L10n.smartRouting
                accent: Theme.status.progress
                selected: root.model.mode === OutboundMode.Rule
                onClicked: root.model.changeMode(OutboundMode.Rule)
            }
            ModeSegment {
                objectName: "modeGlobal"
                text: L10n.globalProxyMode
                accent: Theme.status.globalMode
                accentText: Theme.status.globalModeText
                selected: root.model.mode === OutboundMode.Global
                onClicked: root.model.changeMode(OutboundMode.Global)
            }
        }
    }

    Row {
        id: tun
        objectName: "tunRow"
        // At the end of the line in one row, at its start under the pill;
        // placed by hand (anchors that change with the form kept the old
        // one), so mirrored by hand.
        readonly property real startX: root.oneRow ? root.width - width : 0
        x: LayoutMirroring.enabled ? root.width - width - startX : startX
        y: root.oneRow ? (root.height - height) / 2 : pill.height + 10
        height: Math.max(tunSwitch.implicitHeight, tunLabel.implicitHeight, info.implicitHeight)
        spacing: 0

        Item {
            id: tunLabel
            objectName: "tunLabel"
            implicitWidth: labelRow.implicitWidth
            implicitHeight: labelRow.implicitHeight
            width: implicitWidth
            height: parent.height
            // The switch is the control, named the same: the label only reads
            // (a tap on it still toggles), so the keyboard and a reader meet
            // the setting once.
            Accessible.role: Accessible.StaticText
            Accessible.name: L10n.enhancedMode
            Accessible.ignored: !visible
            Row {
                id: labelRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Icon {
                    objectName: "tunShield"
                    anchors.verticalCenter: parent.verticalCenter
                    name: "shield"
                    size: 16
                    color: root.model.tunOn ? root.violet : ColorExt.opacity50(Theme.scheme.onSurfaceVariant)
                }
                Text {
                    objectName: "tunText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.enhancedMode
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.labelLarge.family
                    font.pixelSize: Theme.labelLarge.pixelSize
                    font.letterSpacing: Theme.labelLarge.letterSpacing
                    font.weight: root.model.tunOn ? 600 : 400
                    color: root.model.tunOn ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant
                }
            }
            TapHandler { onTapped: root.model.setTakeoverMode(!root.model.tunOn) }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }

        IconButton {
            id: info
            objectName: "tunInfo"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "info_outline"
            iconColor: ColorExt.opacity60(Theme.scheme.onSurfaceVariant)
            leftPadding: 4
            rightPadding: 4
            implicitWidth: 17 + 8
            implicitHeight: 32
            text: L10n.enhancedModeDesc
            contentItem: Icon { name: "info_outline"; size: 17; color: info.iconColor }
            onClicked: root.showEnhancedInfo()
            ToolTip {
                objectName: "tunInfoTooltip"
                parent: info
                visible: info.hovered
                delay: 500
                text: L10n.enhancedModeDesc
            }
        }

        Item { width: 2; height: 1 }

        CommonSwitch {
            id: tunSwitch
            objectName: "tunSwitch"
            anchors.verticalCenter: parent.verticalCenter
            value: root.model.tunOn
            activeTrackColor: root.violet
            accessibleName: L10n.enhancedMode
            onToggledTo: newValue => root.model.setTakeoverMode(newValue)
        }
    }
}
