pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The profiles' new order: rows are dragged by their handle after a press
// held on it; the check action hands the working list on, any other way of
// closing throws it away.
AdaptiveSheetScaffold {
    id: sheet
    property ProfilesPage page: null
    objectName: "reorderProfilesSheet"
    title: L10n.profilesSort

    actions: [
        IconButton {
            objectName: "reorderConfirm"
            iconName: "check"
            text: L10n.confirm
            // Filled tonal.
            iconColor: Theme.scheme.onSecondaryContainer
            background: Rectangle { radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio); color: Theme.scheme.secondaryContainer }
            onClicked: {
                const page = sheet.page
                sheet.done(undefined)
                if (page) page.commitReorder()
            }
        }
    ]

    ListView {
        id: list
        objectName: "reorderList"
        width: sheet.width
        height: sheet.isBottom ? Math.min(contentHeight + topMargin + bottomMargin, 480) : sheet.height - 56
        implicitHeight: Math.min(contentHeight + topMargin + bottomMargin, 480)
        leftMargin: 16
        rightMargin: 16
        topMargin: 12
        bottomMargin: 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: sheet.page ? sheet.page.reorderLabels : []
        property int dragFrom: -1
        property real grabY: 0
        interactive: dragFrom < 0

        // Where a row dropped with its centre at `centerY` goes, counted
        // with the dragged row still in place.
        function dropIndex(from, centerY) {
            let above = 0
            for (let i = 0; i < count; ++i) {
                if (i === from) continue
                const row = itemAtIndex(i)
                if (row && row.y + row.height / 2 < centerY) above += 1
            }
            return above >= from ? above + 1 : above
        }

        delegate: Item {
            id: slot
            required property string modelData
            required property int index
            width: list.width - 32
            height: row.height
            z: lifted ? 2 : 1
            readonly property bool lifted: list.dragFrom === index
            function drop() {
                const from = list.dragFrom
                const centerY = slot.y + row.y + row.height / 2
                row.y = 0
                list.dragFrom = -1
                if (sheet.page) sheet.page.moveInReorder(from, list.dropIndex(from, centerY))
            }
            Connections {
                target: tracker
                enabled: slot.lifted
                function onActiveChanged() { if (!tracker.active) slot.drop() }
            }
            Binding {
                target: row
                property: "y"
                when: slot.lifted
                value: tracker.point.scenePosition.y - list.grabY
                restoreMode: Binding.RestoreNone
            }
            CommonProxyDecorator {
                id: row
                objectName: "reorderRow_" + slot.modelData
                width: slot.width
                height: 56
                lift: slot.lifted ? 1 : 0
                CommonInputListItem {
                    width: row.width
                    height: 56
                    title: slot.modelData
                    isFirst: slot.index === 0
                    isLast: slot.index === list.count - 1
                    isDecorator: slot.lifted
                    Icon {
                        objectName: "reorderHandle"
                        name: "drag_handle"
                        color: Theme.scheme.onSurfaceVariant
                        // Only a press held on the handle lifts the row.
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -8
                            onPressAndHold: {
                                list.dragFrom = slot.index
                                list.grabY = tracker.point.scenePosition.y
                            }
                        }
                    }
                }
            }
        }
    }
    // Follows the pointer over the rows without taking it from them (a
    // passive grab), so a lifted row can follow it.
    Item {
        anchors.fill: list
        PointHandler { id: tracker }
    }
}
