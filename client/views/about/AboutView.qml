import QtQuick
import Pelko
import Pelko.App

// About the client: name, version, brand line and notice, the update check,
// five quick taps on the header that turn developer mode on, and the hidden
// gate on the brand line that opens the diagnostics page.
BaseScaffold {
    id: view
    objectName: "aboutView"
    required property AppState appState
    required property AboutServices services
    required property string page
    required property string label
    readonly property AboutModel model: services.model
    title: L10n.about

    DeveloperModeDetector {
        id: detector
        onTriggered: {
            view.model.enableDeveloperMode()
            ViewContext.showNotifier(view, L10n.developerModeEnableTip)
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            width: parent.width
            Column {
                x: 16
                width: column.width - 32
                topPadding: 16
                bottomPadding: 8
                spacing: 12
                Item {
                    id: header
                    objectName: "aboutHeader"
                    width: headerRow.implicitWidth
                    height: headerRow.implicitHeight
                    TapHandler { onTapped: detector.tap() }
                    Row {
                        id: headerRow
                        spacing: 16
                        AppIcon {
                            width: 64
                            height: 64
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            ReadText {
                                text: L10n.appBrand
                                textFormat: Text.PlainText
                                font: Theme.headlineSmall
                                color: Theme.scheme.onSurface
                            }
                            ReadText {
                                objectName: "aboutVersion"
                                text: view.model.version
                                textFormat: Text.PlainText
                                font: Theme.labelLarge
                                color: Theme.scheme.onSurfaceVariant
                            }
                        }
                    }
                }
                // The brand line stands alone in its slot: the hidden access
                // gate wraps exactly this item and counts its own taps.
                Item {
                    id: brandSlot
                    objectName: "aboutBrandLine"
                    width: brand.implicitWidth
                    height: brand.implicitHeight
                    ReadText {
                        id: brand
                        // No separator between the two, in any language.
                        text: L10n.appBrand + L10n.officialClient
                        textFormat: Text.PlainText
                        font: Theme.bodySmall
                        color: Theme.scheme.onSurface
                    }
                    SecretTapGate {
                        anchors.fill: parent
                        onUnlocked: {
                            const navigator = ViewContext.navigatorFor(view) as Navigator
                            if (navigator && view.services.diagnostics)
                                navigator.open(Qt.resolvedUrl("SystemDiagnosticsView.qml"),
                                               { services: view.services.diagnostics }, null)
                        }
                    }
                }
                ReadText {
                    width: parent.width
                    text: L10n.complianceNotice
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.bodySmall
                    color: Theme.scheme.onSurfaceVariant
                }
            }
            ListItem {
                objectName: "aboutCheckUpdate"
                visible: view.services.canCheckUpdate
                width: column.width
                leadingIcon: "system_update"
                title: L10n.checkUpdate
                trailing: Icon {
                    name: "chevron_right"
                    color: Theme.scheme.onSurfaceVariant
                }
                tapAction: function () { view.services.checkUpdate() }
            }
            ListItem {
                objectName: "aboutAutoCheckUpdate"
                width: column.width
                leadingIcon: "update"
                title: L10n.autoCheckUpdate
                subtitle: L10n.autoCheckUpdateDesc
                delegate: ListSwitchDelegate {
                    value: view.model.autoCheckUpdate
                    changedAction: function (on) { view.model.setAutoCheckUpdate(on) }
                }
            }
        }
    }
}
