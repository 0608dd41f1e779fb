import QtQuick
import Pelko
import QtQuick.Templates as T

// The row of every settings-like list; its delegate decides what a tap does.
Item {
    id: root
    property Component leading
    property string title: ""
    property string subtitle: ""
    property Component trailing
    property Delegate delegate: Delegate {}
    property real leftInset: 16
    property real rightInset: delegate && delegate.kind === "switch" ? 8 : 16
    property real horizontalTitleGap: 16
    property real minVerticalPadding: 12
    property real minTileHeight: 0
    property var tapAction: null
    // Where dialogs and pages open; by default the nearest dialog host and
    // navigator around the row (ViewContext).
    property Item dialogHost: null
    property var navigator: null
    // Corners of the press highlight, for rows inside a rounded group (the
    // group's cards set them); square by default.
    property real topLeftRadius: 0
    property real topRightRadius: 0
    property real bottomLeftRadius: 0
    property real bottomRightRadius: 0

    implicitWidth: 320
    implicitHeight: Math.max(minTileHeight, Math.max(48, textColumn.implicitHeight, leadingSlot.height,
                                                     trailingSlot.height) + 2 * minVerticalPadding)

    readonly property string kind: delegate ? delegate.kind : "plain"
    readonly property bool tappable: kind !== "plain" || tapAction !== null
    // Slots are placed from the start edge by anchors, so right to left mirrors them.
    readonly property real _titleStart: leftInset + (leadingSlot.width > 0 ? leadingSlot.width + horizontalTitleGap : 0)

    function _host() { return dialogHost ? dialogHost : ViewContext.dialogHostFor(root) }
    function _navigator() { return navigator ? navigator : ViewContext.navigatorFor(root) }

    function tap() {
        const d = delegate
        switch (d.kind) {
        case "switch": if (d.changedAction) d.changedAction(!d.value); break
        case "radio": if (d.tapAction) d.tapAction(); break
        case "options": {
            const host = _host()
            if (!host) { console.warn("ListItem: no dialog host for", title); break }
            host.showCommonDialog(optionsDialog, {
                title: d.title, options: d.options, value: d.value, textBuilder: d.textBuilder },
                function (result) { if (d.changedAction) d.changedAction(result) })
            break
        }
        case "input": {
            const host = _host()
            if (!host) { console.warn("ListItem: no dialog host for", title); break }
            host.showCommonDialog(inputDialog, {
                title: d.title, value: d.value, resetValue: d.resetValue },
                function (result) { if (d.changedAction) d.changedAction(result) })
            break
        }
        case "open": {
            const nav = _navigator()
            if (!nav) { console.warn("ListItem: no navigator for", title); break }
            nav.open(d.page, {}, function (result) { if (d.changedAction) d.changedAction(result) })
            break
        }
        default: if (tapAction) tapAction()
        }
    }

    // Loaded by URL: the options dialog is itself made of list rows.
    readonly property Component optionsDialog: Qt.createComponent("OptionsDialog.qml")
    readonly property Component inputDialog: Qt.createComponent("InputDialog.qml")

    // The row as one control: the mouse, Tab, Space and Enter reach it, and
    // screen readers hear it as what its delegate makes it (a switch row is a
    // switch, a radio row a radio button, the others buttons), named by its
    // title. Its checked state follows the delegate, whatever a click does.
    Loader {
        id: rowControl
        anchors.fill: parent
        sourceComponent: root.kind === "switch" ? switchRow : root.kind === "radio" ? radioRow : buttonRow
    }
    component RowHighlight: SuperellipseShape {
        property T.AbstractButton control
        objectName: "listItemHighlight"
        topLeftRadius: root.topLeftRadius
        topRightRadius: root.topRightRadius
        bottomLeftRadius: root.bottomLeftRadius
        bottomRightRadius: root.bottomRightRadius
        color: Theme.scheme.onSurface
        opacity: !root.tappable ? 0 : control.down || control.visualFocus ? 0.12 : control.hovered ? 0.08 : 0
    }
    Component {
        id: buttonRow
        T.AbstractButton {
            id: button
            objectName: "listItemArea"
            enabled: root.tappable
            hoverEnabled: root.tappable
            focusPolicy: root.tappable ? Qt.StrongFocus : Qt.NoFocus
            onClicked: root.tap()
            Keys.onReturnPressed: button.clicked()
            Keys.onEnterPressed: button.clicked()
            Accessible.name: root.title
            Accessible.description: root.subtitle
            background: RowHighlight { control: button }
            contentItem: Item {}
        }
    }
    Component {
        id: switchRow
        T.Switch {
            id: toggle
            objectName: "listItemArea"
            hoverEnabled: true
            checked: !!root.delegate.value
            onClicked: {
                root.tap()
                checked = Qt.binding(() => !!root.delegate.value)
            }
            Keys.onReturnPressed: toggle.clicked()
            Keys.onEnterPressed: toggle.clicked()
            Accessible.name: root.title
            Accessible.description: root.subtitle
            background: RowHighlight { control: toggle }
            indicator: null
            contentItem: Item {}
        }
    }
    Component {
        id: radioRow
        T.RadioButton {
            id: radio
            objectName: "listItemArea"
            hoverEnabled: true
            autoExclusive: false
            checked: root.delegate.groupValue === root.delegate.value
            onClicked: {
                root.tap()
                checked = Qt.binding(() => root.delegate.groupValue === root.delegate.value)
            }
            Keys.onReturnPressed: radio.clicked()
            Keys.onEnterPressed: radio.clicked()
            Accessible.name: root.title
            Accessible.description: root.subtitle
            background: RowHighlight { control: radio }
            indicator: null
            contentItem: Item {}
        }
    }

    Item {
        id: leadingSlot
        anchors.left: parent.left
        anchors.leftMargin: root.leftInset
        anchors.verticalCenter: parent.verticalCenter
        width: leadingLoader.item ? leadingLoader.item.implicitWidth : 0
        height: leadingLoader.item ? leadingLoader.item.implicitHeight : 0
        Loader {
            id: leadingLoader
            sourceComponent: (root.delegate ? root.delegate.kind : "plain") === "radio" ? radioComponent : root.leading
        }
    }
    Component {
        id: radioComponent
        CommonRadio {
            objectName: "listItemRadio"
            // The row is the control for the keyboard and screen readers.
            focusPolicy: Qt.NoFocus
            Accessible.ignored: true
            checkedState: root.delegate.groupValue === root.delegate.value
            onChoose: function (select) {
                if (root.delegate.groupChanged) root.delegate.groupChanged(select ? root.delegate.value : undefined)
            }
        }
    }
    Column {
        id: textColumn
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: root._titleStart
        width: root.width - root.rightInset - trailingSlot.width - root._titleStart - 8
        Text {
            objectName: "listItemTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            font: Theme.bodyLarge
            color: Theme.scheme.onSurface
            elide: Text.ElideRight
        }
        Text {
            visible: root.subtitle !== ""
            width: parent.width
            text: root.subtitle
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: Theme.scheme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
    Item {
        id: trailingSlot
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: root.rightInset
        width: trailingLoader.item ? trailingLoader.item.implicitWidth : 0
        height: trailingLoader.item ? trailingLoader.item.implicitHeight : 0
        Loader {
            id: trailingLoader
            sourceComponent: (root.delegate ? root.delegate.kind : "plain") === "switch" ? switchComponent : root.trailing
        }
    }
    Component {
        id: switchComponent
        CommonSwitch {
            objectName: "listItemSwitch"
            focusPolicy: Qt.NoFocus
            Accessible.ignored: true
            value: root.delegate ? root.delegate.value : false
            onToggledTo: function (v) { if (root.delegate.changedAction) root.delegate.changedAction(v) }
        }
    }
}
