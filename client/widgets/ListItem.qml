import QtQuick
import Pelko
import QtQuick.Templates as T

// The row of every settings-like list; its delegate decides what a tap does.
Item {
    id: root
    property Component leading
    // A glyph of the icon font before the title, for rows whose leading item
    // is only an icon named by their data (an inline component there cannot
    // reach the row's data).
    property string leadingIcon: ""
    property string title: ""
    property string subtitle: ""
    // What screen readers call the row: its title unless the row says more.
    property string accessibleName: title
    property color subtitleColor: Theme.scheme.onSurfaceVariant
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

    // What a switch or radio delegate shows (delegates are typed by kind only).
    function _on(d): bool { return !!d.value }
    function _chosen(d): bool { return d.groupValue === d.value }
    function _choose(d, select) { if (d.groupChanged) d.groupChanged(select ? d.value : undefined) }
    function _report(d, v) { if (d.changedAction) d.changedAction(v) }
    function _host() { return dialogHost ? dialogHost : ViewContext.dialogHostFor(root) }
    function _navigator() { return navigator ? navigator : ViewContext.navigatorFor(root) }

    // Gives the row's control the keyboard, its ring showing.
    function takeKeyboard() { root._control.forceActiveFocus(Qt.TabFocusReason) }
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
            openPage(nav, d.page, {}, function (result) { if (d.changedAction) d.changedAction(result) })
            break
        }
        default: if (tapAction) tapAction()
        }
    }

    // A row that opens a page is the closed face of its open container: in a
    // navigator with container transitions the page grows out of the row,
    // drawn from a copy of it, and shrinks back into it; the row itself stays
    // in its place, hidden, while the page is open. Made at the first opening.
    property OpenContainer _opener: null
    opacity: _opener && _opener.closedHidden ? 0 : 1

    // Opens `page` (a component, or a file made with `properties`) on `nav`:
    // out of this row where the navigator grows pages from their rows, else
    // pushed as a full page; `closed` (may be null) gets the value it closed with.
    function openPage(nav, page, properties, closed) {
        if (!nav.containerTransitions) {
            nav.open(page, properties, closed)
            return
        }
        if (!_opener)
            _opener = Qt.createComponent("OpenContainer.qml").createObject(root, {
                objectName: "listItemOpener", width: Qt.binding(() => root.width),
                height: Qt.binding(() => root.height), enabled: false, drawsClosed: false })
        const isComponent = !!page && typeof page.createObject === "function"
        _opener.navigator = nav
        _opener.openSource = isComponent ? "" : page
        _opener.openProperties = properties || {}
        _opener.openBuilder = isComponent ? page : null
        // The copy the route draws while it grows and shrinks: a row of its own.
        _opener.closedBuilder = Qt.createComponent("ListItem.qml")
        _opener.closedProperties = {
            title: root.title, subtitle: root.subtitle, subtitleColor: root.subtitleColor,
            leading: root.leading, leadingIcon: root.leadingIcon, trailing: root.trailing,
            leftInset: root.leftInset, rightInset: root.rightInset, horizontalTitleGap: root.horizontalTitleGap,
            minVerticalPadding: root.minVerticalPadding, minTileHeight: root.minTileHeight }
        _opener.closedAction = function (value) { if (closed) closed(value) }
        _opener.openContainer()
    }

    // Loaded by URL: the options dialog is itself made of list rows.
    readonly property Component optionsDialog: Qt.createComponent("OptionsDialog.qml")
    readonly property Component inputDialog: Qt.createComponent("InputDialog.qml")

    // The row as one control: the mouse, Tab, Space and Enter reach it, and
    // screen readers hear it as what its delegate makes it (a switch row is a
    // switch, a radio row a radio button, the others buttons), named by its
    // title. Its checked state follows the delegate, whatever a click does.
    // The press, hover and keyboard highlight of the row's control.
    readonly property T.AbstractButton _control: kind === "switch" ? toggle : kind === "radio" ? radio : button
    SuperellipseShape {
        objectName: "listItemHighlight"
        anchors.fill: parent
        topLeftRadius: root.topLeftRadius
        topRightRadius: root.topRightRadius
        bottomLeftRadius: root.bottomLeftRadius
        bottomRightRadius: root.bottomRightRadius
        color: Theme.scheme.onSurface
        opacity: !root.tappable ? 0
               : root._control.down || root._control.visualFocus ? 0.12 : root._control.hovered ? 0.08 : 0
    }
    // The keyboard's place: a ring in the primary colour inside the row's
    // edge (the tint alone is too faint to find), drawn inside so that no
    // list or dialog that clips its rows cuts it off.
    Rectangle {
        objectName: "listItemFocusRing"
        anchors.fill: parent
        anchors.margins: 1
        radius: Math.max(4, Math.min(root.topLeftRadius, root.bottomRightRadius))
        color: "transparent"
        border.width: 2
        border.color: Theme.scheme.primary
        visible: root.tappable && root._control.visualFocus
    }

    // The row as one control: the mouse, Tab, Space and Enter reach it, and
    // screen readers hear it as what its delegate makes it (a switch row is a
    // switch, a radio row a radio button, the others buttons), named by its
    // title. Its checked state follows the delegate, whatever a click does.
    // One of the three is the row's control, by the delegate's kind; the
    // others are hidden (no input, no focus, nothing for screen readers).
    T.AbstractButton {
        id: button
        objectName: visible ? "listItemArea" : ""
        anchors.fill: parent
        visible: root.kind !== "switch" && root.kind !== "radio"
        enabled: root.tappable
        hoverEnabled: root.tappable
        focusPolicy: root.tappable ? Qt.StrongFocus : Qt.NoFocus
        // A row that does nothing is no button; its texts are still read.
        Accessible.ignored: !root.tappable || !visible
        onClicked: root.tap()
        Keys.onReturnPressed: button.clicked()
        Keys.onEnterPressed: button.clicked()
        Accessible.onPressAction: if (button.enabled) button.clicked()
        Accessible.name: root.accessibleName
        Accessible.description: root.subtitle
        background: null
        contentItem: Item {}
    }
    T.Switch {
        id: toggle
        objectName: visible ? "listItemArea" : ""
        anchors.fill: parent
        visible: root.kind === "switch"
        hoverEnabled: true
        checked: root._on(root.delegate)
        onClicked: {
            root.tap()
            checked = Qt.binding(() => root._on(root.delegate))
        }
        Keys.onReturnPressed: toggle.clicked()
        Keys.onEnterPressed: toggle.clicked()
        Accessible.onPressAction: if (toggle.enabled) toggle.clicked()
        Accessible.name: root.accessibleName
        Accessible.ignored: !visible
        Accessible.description: root.subtitle
        background: null
        indicator: null
        contentItem: Item {}
    }
    T.RadioButton {
        id: radio
        objectName: visible ? "listItemArea" : ""
        anchors.fill: parent
        visible: root.kind === "radio"
        hoverEnabled: true
        autoExclusive: false
        checked: root._chosen(root.delegate)
        onClicked: {
            root.tap()
            checked = Qt.binding(() => root._chosen(root.delegate))
        }
        Keys.onReturnPressed: radio.clicked()
        Keys.onEnterPressed: radio.clicked()
        Accessible.onPressAction: if (radio.enabled) radio.clicked()
        Accessible.name: root.accessibleName
        Accessible.ignored: !visible
        Accessible.description: root.subtitle
        background: null
        indicator: null
        contentItem: Item {}
    }

    Item {
        id: leadingSlot
        anchors.left: parent.left
        anchors.leftMargin: root.leftInset
        anchors.verticalCenter: parent.verticalCenter
        width: root.kind === "radio" ? rowRadio.implicitWidth
             : leadingLoader.item ? (leadingLoader.item as Item).implicitWidth
             : leadingGlyph.visible ? leadingGlyph.width : 0
        height: root.kind === "radio" ? rowRadio.implicitHeight
              : leadingLoader.item ? (leadingLoader.item as Item).implicitHeight
              : leadingGlyph.visible ? leadingGlyph.height : 0
        Loader {
            id: leadingLoader
            active: root.kind !== "radio"
            sourceComponent: root.leading
        }
        Icon {
            id: leadingGlyph
            objectName: "listItemLeadingIcon"
            visible: root.kind !== "radio" && !root.leading && root.leadingIcon !== ""
            name: root.leadingIcon
            color: Theme.scheme.onSurfaceVariant
        }
        CommonRadio {
            id: rowRadio
            objectName: "listItemRadio"
            visible: root.kind === "radio"
            // The row is the control for the keyboard and screen readers.
            focusPolicy: Qt.NoFocus
            Accessible.ignored: true
            checkedState: root._chosen(root.delegate)
            onChoose: function (select) { root._choose(root.delegate, select) }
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
            // At the row's start whatever the text's own direction (a Latin
            // title in a right-to-left page).
            horizontalAlignment: Text.AlignLeft
            text: root.title
            textFormat: Text.PlainText
            font: Theme.bodyLarge
            color: Theme.scheme.onSurface
            elide: Text.ElideRight
        }
        Text {
            visible: root.subtitle !== ""
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: root.subtitle
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: root.subtitleColor
            wrapMode: Text.Wrap
        }
    }
    Item {
        id: trailingSlot
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: root.rightInset
        width: root.kind === "switch" ? rowSwitch.implicitWidth
             : trailingLoader.item ? (trailingLoader.item as Item).implicitWidth : 0
        height: root.kind === "switch" ? rowSwitch.implicitHeight
              : trailingLoader.item ? (trailingLoader.item as Item).implicitHeight : 0
        Loader {
            id: trailingLoader
            active: root.kind !== "switch"
            sourceComponent: root.trailing
        }
        CommonSwitch {
            id: rowSwitch
            objectName: "listItemSwitch"
            visible: root.kind === "switch"
            focusPolicy: Qt.NoFocus
            Accessible.ignored: true
            value: root.delegate ? root._on(root.delegate) : false
            onToggledTo: function (v) { root._report(root.delegate, v) }
        }
    }
}
