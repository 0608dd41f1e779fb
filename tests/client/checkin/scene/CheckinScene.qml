import QtQuick
import Pelko
import Pelko.App

// Check-in cards as the dashboard shows them under its connect controls, one
// for each state the test scripted, with the dialog host for their notices.
LayoutDirectionScope {
    id: scene
    width: 760
    height: 760
    required property var cards
    Rectangle {
        anchors.fill: parent
        color: Theme.scheme.surface
        Column {
            x: 20
            y: 8
            width: parent.width - 40
            spacing: 4
            Repeater {
                model: scene.cards
                DailyCheckinCard {
                    required property CheckinServices modelData
                    required property int index
                    objectName: "checkinCard_" + index
                    width: parent.width
                    services: modelData
                }
            }
        }
    }
    DialogHost {}
}
