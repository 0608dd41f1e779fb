import QtQuick
import Pelko
import QtQuick.Templates as T

// The standard card. Plain cards are bordered, filled ones are not; colours
// follow the selection only, the border also follows hover, focus and press.
T.AbstractButton {
    id: root
    property string type: "plain"          // "plain" | "filled"
    property bool isSelected: false
    property real cornerRadius: 14
    // Per-corner radii for rows of a rounded group; negative follows cornerRadius.
    property real topLeftRadius: -1
    property real topRightRadius: -1
    property real bottomRightRadius: -1
    property real bottomLeftRadius: -1
    property var info: null                 // {label, iconData}
    property Component selectedOverlay: null
    property bool animateIn: false
    // With animateIn: whether the entrance plays once the card is made. A
    // list that makes cards ahead of sight plays it with playEntrance() as
    // each comes into view; until then such a card is not shown.
    property bool enterWhenMade: true
    // A preview (a colour-scheme tile) draws the card in its own scheme.
    property ColorSchemeObject scheme: Theme.scheme
    // Without a press action the card looks the same but ignores presses,
    // and what it holds (a switch, a checkbox) takes its own.
    property var pressAction: null
    // A long press (reordering lists lift a row with it); a long press is
    // never also a tap.
    property var holdAction: null
    readonly property bool pressable: pressAction !== null && pressAction !== undefined
    // For screen readers; the header's label by default.
    property string accessibleName: info && info.label ? info.label : ""
    default property alias content: body.data

    readonly property bool interacting: pressable && (hovered || visualFocus || down)
    readonly property color backgroundColor: type === "filled"
        ? (isSelected ? ColorExt.opacity80(root.scheme.secondaryContainer) : root.scheme.surfaceContainerHigh)
        : (isSelected ? root.scheme.secondaryContainer : root.scheme.surfaceContainerLow)
    readonly property color foregroundColor: isSelected ? root.scheme.onSecondaryContainer
                                                        : root.scheme.onSurfaceVariant
    readonly property real borderWidth: type === "filled" ? 0 : 1
    readonly property color borderColor: type === "filled" ? "transparent"
        : interacting ? (isSelected ? ColorExt.opacity80(root.scheme.primary) : ColorExt.opacity60(root.scheme.primary))
                      : (isSelected ? root.scheme.primary : root.scheme.surfaceContainerHighest)

    hoverEnabled: pressable
    // A card that holds the keyboard keeps taking it until it lets go: a
    // focused item cannot be taken out of the Tab chain (a list row lifted
    // for a drag stops being pressable while it has the focus).
    focusPolicy: pressable || activeFocus ? Qt.StrongFocus : Qt.NoFocus
    padding: 0
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight
    onClicked: if (pressable) pressAction.call(root)
    onPressAndHold: if (holdAction) holdAction.call(root)
    Keys.onReturnPressed: if (pressable) root.clicked()
    Keys.onEnterPressed: if (pressable) root.clicked()
    Accessible.onPressAction: if (pressable && root.enabled) root.clicked()

    // A card without a press action is no control: screen readers skip it
    // and reach what it holds.
    Accessible.ignored: !pressable || !visible
    Accessible.name: accessibleName
    Accessible.selectable: pressable
    Accessible.selected: isSelected

    Component.onCompleted: if (animateIn && enterWhenMade) enter.start()
    function playEntrance(): void { if (root.animateIn) enter.restart() }
    opacity: animateIn ? Math.min(1, _enter / 0.3) : 1
    scale: animateIn ? 0.7 + 0.3 * _decel(_enter) : 1
    property real _enter: animateIn ? 0 : 1
    NumberAnimation { id: enter; target: root; property: "_enter"; from: 0; to: 1; duration: 300
        easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeInOut }
    function _decel(t) { return 1 - Math.pow(1 - t, 3) }

    background: SuperellipseShape {
        objectName: "cardBackground"
        radius: root.cornerRadius
        topLeftRadius: root.topLeftRadius
        topRightRadius: root.topRightRadius
        bottomRightRadius: root.bottomRightRadius
        bottomLeftRadius: root.bottomLeftRadius
        color: root.backgroundColor
        borderWidth: root.borderWidth
        borderColor: root.borderColor
        SuperellipseShape {
            anchors.fill: parent
            radius: parent.radius
            topLeftRadius: root.topLeftRadius
            topRightRadius: root.topRightRadius
            bottomRightRadius: root.bottomRightRadius
            bottomLeftRadius: root.bottomLeftRadius
            color: root.foregroundColor
            opacity: !root.pressable ? 0 : root.down ? 0.10 : root.visualFocus ? 0.10 : root.hovered ? 0.08 : 0
        }
        FocusRing { control: root; controlRadius: root.cornerRadius }
    }

    contentItem: cardContent
    Item {
        id: cardContent
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            InfoHeader {
                visible: root.info !== null
                labelHeard: !root.pressable
                width: parent.width
                info: root.info
                bottomInset: 0
            }
            Item {
                id: body
                width: parent.width
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
                height: Math.max(implicitHeight, root.height - (root.info ? y : 0))
            }
        }
        Loader {
            objectName: "selectedOverlay"
            anchors.fill: parent
            active: root.isSelected && root.selectedOverlay !== null
            sourceComponent: root.selectedOverlay
        }
    }
}
