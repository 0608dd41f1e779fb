import QtQuick
import Pelko
import Pelko.App

// The rates and totals of the running connection, upload at the start,
// download at the end of the reading direction.
Item {
    id: root
    required property TrafficBarModel model
    objectName: "trafficBar"
    implicitWidth: 400
    implicitHeight: Math.max(upStat.implicitHeight, downStat.implicitHeight, 28)

    TrafficStat {
        id: upStat
        anchors.left: parent.left
        width: (root.width - 1) / 2
        anchors.verticalCenter: parent.verticalCenter
        up: true
        rate: root.model.upRate
        total: root.model.upTotal
        accent: Theme.status.progress
    }
    Rectangle {
        objectName: "trafficRule"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1
        height: 28
        anchors.verticalCenter: parent.verticalCenter
        color: ColorExt.opacity30(Theme.scheme.outlineVariant)
    }
    TrafficStat {
        id: downStat
        anchors.right: parent.right
        width: (root.width - 1) / 2
        anchors.verticalCenter: parent.verticalCenter
        up: false
        rate: root.model.downRate
        total: root.model.downTotal
        accent: Theme.status.live
        alignEnd: true
    }
}
