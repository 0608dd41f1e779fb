pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The display settings of the proxies page: layout, node order, grid
// density, card size and, in the list layout, the group headers' icons. A
// tap stores the choice at once; the page behind the sheet follows it.
Flickable {
    id: sheet
    objectName: "proxiesSetting"
    required property AppState appState
    readonly property ProxiesStyleModel model: ProxiesStyleModel { appState: sheet.appState }
    contentHeight: column.implicitHeight + 32
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        width: sheet.width
        Repeater {
            model: sheet.model.sections
            delegate: GenerateSection {
                id: section
                required property var modelData
                required property int index
                objectName: "proxiesSettingSection_" + modelData.field
                width: column.width
                title: modelData.title
                isFirst: index === 0
                Flickable {
                    id: strip
                    width: section.width
                    height: options.implicitHeight
                    contentWidth: Math.max(options.implicitWidth, width)
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    Row {
                        id: options
                        // Right to left the row starts at the right edge, under its title.
                        x: effectiveLayoutDirection === Qt.RightToLeft ? strip.contentWidth - implicitWidth : 0
                        leftPadding: 16
                        rightPadding: 16
                        spacing: 16
                        Repeater {
                            model: section.modelData.options
                            delegate: CommonCard {
                                id: card
                                required property var modelData
                                required property int index
                                objectName: "proxiesOption_" + section.modelData.field + "_" + index
                                isSelected: sheet.model[section.modelData.field] === index
                                accessibleName: modelData.text
                                pressAction: function () { sheet.model.choose(section.modelData.field, card.index) }
                                width: cardRow.implicitWidth
                                height: cardRow.implicitHeight
                                Row {
                                    id: cardRow
                                    padding: 12
                                    spacing: 8
                                    Icon {
                                        visible: card.modelData.icon !== ""
                                        name: card.modelData.icon
                                        color: card.foregroundColor
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        text: card.modelData.text
                                        textFormat: Text.PlainText
                                        font: Theme.bodyMedium
                                        color: card.foregroundColor
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
