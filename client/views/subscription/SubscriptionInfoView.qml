import QtQuick
import Pelko
import Pelko.App

// How much of a subscription's traffic is used and until when it runs; an
// empty box when there is no quota. `info` is the record as a map, or null.
Column {
    id: view
    objectName: "subscriptionInfo"
    property var info: null
    visible: figures.shown
    spacing: 8
    bottomPadding: figures.shown ? 4 : 0

    SubscriptionInfoText {
        id: figures
        info: view.info
    }
    Rectangle {
        width: view.width
        height: 6
        radius: 3
        visible: figures.shown
        color: ColorExt.opacity15(Theme.scheme.primary)
        Rectangle {
            anchors.left: parent.left
            height: parent.height
            width: parent.width * Math.min(1, Math.max(0, figures.ratio))
            radius: 3
            color: Theme.scheme.primary
        }
    }
    Text {
        objectName: "subscriptionInfoLine"
        width: view.width
        visible: figures.shown
        text: figures.line
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
        font.family: Theme.labelMedium.family
        font.pixelSize: Theme.labelMedium.pixelSize
        font.weight: Font.Light
        color: Theme.scheme.onSurface
    }
}
