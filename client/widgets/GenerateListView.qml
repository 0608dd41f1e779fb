import QtQuick
import QtQml.Models
import Pelko

// A scrolling list of exactly the given rows, with 16 of room below the last.
ListView {
    id: root
    default property alias rows: rowModel.children
    model: ObjectModel { id: rowModel }
    bottomMargin: 16
    boundsBehavior: Flickable.StopAtBounds
}
