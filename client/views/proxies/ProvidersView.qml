pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The engine's providers: proxy providers, then rule providers. Each row
// says when it was last updated and how many entries it holds, shows its
// subscription, and loads its content from a file; a provider the engine
// downloads also syncs on its own. The sync action updates all of them.
AdaptiveSheetScaffold {
    id: sheet
    property ProxiesPage page: null
    readonly property ProvidersPage model: page ? page.createProviders() : null
    property Item dialogHost: null
    objectName: "providersView"
    title: L10n.providers
    Component.onDestruction: if (model) model.destroy()

    actions: [
        IconButton {
            objectName: "providersSyncAll"
            iconName: "sync"
            text: L10n.sync
            onClicked: if (sheet.model) sheet.model.updateAll()
        }
    ]

    function showFailures(messages: var) {
        const dialogs = sheet.dialogHost ? sheet.dialogHost : ViewContext.dialogHostFor(sheet)
        if (!dialogs) return null
        return dialogs["showCommonDialog"](Qt.createComponent("UpdatingMessagesDialog.qml"), { messages: messages }, null)
    }
    Connections {
        target: sheet.model
        function onUpdateFailures(messages: var) { sheet.showFailures(messages) }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        implicitHeight: Math.min(sections.implicitHeight + 16, 560)
        contentHeight: sections.implicitHeight + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: sections
            width: scroller.width
            Repeater {
                model: [
                    { key: "proxy", title: L10n.proxyProviders },
                    { key: "rule", title: L10n.ruleProviders }
                ]
                delegate: GenerateSection {
                    id: section
                    required property var modelData
                    required property int index
                    objectName: "providersSection_" + modelData.key
                    width: sections.width
                    isFirst: index === 0
                    title: modelData.title
                    Repeater {
                        model: !sheet.model ? [] : section.modelData.key === "proxy" ? sheet.model.proxyProviders
                                                                                   : sheet.model.ruleProviders
                        delegate: Column {
                            id: row
                            required property var modelData
                            objectName: "providerItem_" + modelData.name
                            width: section.width
                            leftPadding: 16
                            rightPadding: 16
                            topPadding: 4
                            bottomPadding: 4
                            spacing: 0
                            readonly property real inner: width - leftPadding - rightPadding
                            Text {
                                width: row.inner
                                text: row.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: Theme.bodyLarge
                                color: Theme.scheme.onSurface
                            }
                            Item { width: 1; height: 4 }
                            Text {
                                objectName: "providerLine_" + row.modelData.name
                                visible: text !== ""
                                width: row.inner
                                text: row.modelData.line
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: Theme.bodyMedium
                                color: Theme.scheme.onSurfaceVariant
                            }
                            Item { width: 1; height: 4 }
                            SubscriptionInfoView {
                                width: row.inner
                                info: row.modelData.info
                            }
                            Item { width: 1; height: 8 }
                            ProxiesWrap {
                                width: row.inner
                                spacing: 12
                                runSpacing: 6
                                rightToLeft: LayoutMirroring.enabled
                                CommonChip {
                                    objectName: "providerUpload_" + row.modelData.name
                                    label: L10n.upload
                                    avatar: "upload"
                                    onChipPressed: sheet.model.upload(row.modelData.name)
                                }
                                CommonChip {
                                    objectName: "providerSync_" + row.modelData.name
                                    visible: row.modelData.canSync && !row.modelData.updating
                                    label: L10n.sync
                                    avatar: "sync"
                                    onChipPressed: sheet.model.sync(row.modelData.name)
                                }
                                Item {
                                    objectName: "providerSyncing_" + row.modelData.name
                                    visible: row.modelData.canSync && row.modelData.updating
                                    width: 30
                                    height: 30
                                    CommonCircleLoading { anchors.centerIn: parent; width: 26; height: 26 }
                                }
                            }
                            Item { width: 1; height: 4 }
                        }
                    }
                }
            }
        }
    }
}
