import QtQuick
import QtQuick.Controls.Basic
import Pelko
import Pelko.App

// The user's account: e-mail, plan, expiry and days left, the traffic used of
// the quota with the reset block, and the quick actions (store, details,
// refresh, sign out or, for a guest, sign in).
CommonScaffold {
    id: view
    required property AppState appState
    required property string page
    required property string label
    required property AccountServices services
    readonly property AccountScreenModel model: services ? services.screen : null
    readonly property bool loading: model !== null && model.loading
    readonly property color good: "#28A745"
    objectName: "accountView"
    title: L10n.userCenter
    Component.onCompleted: if (model) model.open()

    readonly property Component confirmDialog: Qt.createComponent("qrc:/qt/qml/Pelko/ConfirmDialog.qml")
    function confirmLogout() {
        const host = ViewContext.dialogHostFor(view) as DialogHost
        if (!host) return
        host.showCommonDialog(view.confirmDialog, { title: L10n.logout, message: L10n.logoutConfirm },
                              function (result) { if (result === true && view.model) view.model.logout() })
    }

    function openDetails() {
        const navigator = ViewContext.navigatorFor(view) as Navigator
        if (navigator && view.services)
            navigator.open(Qt.createComponent("TrafficDetailView.qml"), { services: view.services })
    }

    actions: [
        Item {
            implicitWidth: 40
            implicitHeight: 40
            IconButton {
                objectName: "accountRefresh"
                anchors.centerIn: parent
                visible: !view.loading
                enabled: !view.loading
                iconName: "refresh"
                text: L10n.refreshInfo
                onClicked: if (view.model) view.model.refresh()
            }
            CommonCircleLoading {
                objectName: "accountRefreshBusy"
                anchors.centerIn: parent
                width: 20
                height: 20
                visible: view.loading
            }
        }
    ]

    CommonCircleLoading {
        objectName: "accountLoading"
        anchors.centerIn: parent
        visible: view.loading && view.model !== null && !view.model.hasInfo
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: view.model !== null && !(view.loading && !view.model.hasInfo)
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: CommonScrollBar {}

        Column {
            id: column
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 16

            AccountSectionCard {
                width: parent.width
                iconName: "person"
                title: L10n.accountOverview
                AccountDetailRow {
                    objectName: "accountEmail"
                    width: parent.width
                    iconName: "email"
                    label: L10n.accountLabel
                    value: view.model ? view.model.email : ""
                }
            }

            AccountSectionCard {
                width: parent.width
                iconName: "workspace_premium"
                title: L10n.levelInfo
                AccountDetailRow {
                    objectName: "accountPlan"
                    width: parent.width
                    iconName: "card_membership"
                    label: L10n.currentPlan
                    value: view.model ? view.model.planText : ""
                }
                AccountDetailRow {
                    objectName: "accountExpiry"
                    width: parent.width
                    iconName: "event"
                    label: L10n.expireTime
                    value: view.model ? view.model.expireText : ""
                }
                AccountDetailRow {
                    objectName: "accountDays"
                    width: parent.width
                    iconName: "hourglass_empty"
                    label: L10n.remainingDays
                    value: view.model ? view.model.daysText : ""
                    valueColor: view.model && view.model.daysAlert ? Theme.scheme.error : Theme.scheme.onSurface
                }
            }

            AccountSectionCard {
                width: parent.width
                iconName: "data_usage"
                title: L10n.trafficUsage
                Item {
                    objectName: "accountUsageSummary"
                    width: parent.width
                    implicitHeight: Math.max(usage.implicitHeight, ratioChip.height)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: L10n.trafficUsage + ": " + usage.text + ", " + ratioText.text
                    Accessible.ignored: !visible
                    Text {
                        id: usage
                        objectName: "accountUsage"
                        anchors.left: parent.left
                        anchors.right: ratioChip.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: view.model ? view.model.usageText : ""
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.titleMedium.family
                        font.pixelSize: Theme.titleMedium.pixelSize
                        font.weight: Font.DemiBold
                        color: Theme.scheme.onSurface
                    }
                    Rectangle {
                        id: ratioChip
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: ratioText.implicitWidth + 16
                        height: ratioText.implicitHeight + 6
                        radius: UiGeometry.pillRadius(height, Screen.devicePixelRatio)
                        color: view.model && view.model.warning ? Theme.scheme.errorContainer
                                                                : Qt.rgba(view.good.r, view.good.g, view.good.b, 0.15)
                        Text {
                            id: ratioText
                            objectName: "accountRatio"
                            anchors.centerIn: parent
                            text: view.model ? view.model.ratioText : ""
                            textFormat: Text.PlainText
                            font.family: Theme.labelMedium.family
                            font.pixelSize: Theme.labelMedium.pixelSize
                            font.weight: Font.DemiBold
                            color: view.model && view.model.warning ? Theme.scheme.onErrorContainer : view.good
                        }
                    }
                }
                Rectangle {
                    objectName: "accountUsageBar"
                    width: parent.width
                    height: 10
                    radius: 5
                    color: Theme.scheme.surfaceContainerHighest
                    Rectangle {
                        anchors.left: parent.left
                        height: parent.height
                        width: parent.width * (view.model ? view.model.ratio : 0)
                        radius: 5
                        color: view.model && view.model.warning ? Theme.scheme.error : view.good
                    }
                }
                Row {
                    width: parent.width
                    spacing: 12
                    TrafficChip {
                        objectName: "accountUpload"
                        width: (parent.width - 12) / 2
                        iconName: "arrow_upward"
                        label: L10n.upload
                        value: view.model ? view.model.uploadText : ""
                        tone: Theme.scheme.tertiary
                    }
                    TrafficChip {
                        objectName: "accountDownload"
                        width: (parent.width - 12) / 2
                        iconName: "arrow_downward"
                        label: L10n.download
                        value: view.model ? view.model.downloadText : ""
                        tone: Theme.scheme.secondary
                    }
                }
                TrafficResetSection {
                    width: parent.width
                    model: view.services ? view.services.reset : null
                    ratio: view.model ? view.model.ratio : 0
                }
            }

            AccountSectionCard {
                width: parent.width
                iconName: "bolt"
                title: L10n.quickActions
                AccountActionRow {
                    objectName: "accountStore"
                    width: parent.width
                    iconName: "shopping_cart"
                    title: L10n.buyOrRenew
                    subtitle: L10n.buyOrRenewDesc
                    onClicked: if (view.model) view.model.toStore()
                }
                Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                AccountActionRow {
                    objectName: "accountDetails"
                    width: parent.width
                    iconName: "receipt_long"
                    title: L10n.trafficDetail
                    subtitle: L10n.trafficDetailDesc
                    onClicked: view.openDetails()
                }
                Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                AccountActionRow {
                    objectName: "accountRefreshAction"
                    width: parent.width
                    iconName: "refresh"
                    title: L10n.refreshInfo
                    subtitle: L10n.refreshInfoDesc
                    onClicked: {
                        if (!view.model) return
                        view.model.refresh()
                        ViewContext.showNotifier(view, L10n.refreshingUserInfo)
                    }
                }
                Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                AccountActionRow {
                    objectName: "accountSignIn"
                    visible: view.model !== null && view.model.guest
                    width: parent.width
                    iconName: "login"
                    title: L10n.loginButton + " / " + L10n.registerAction
                    subtitle: L10n.loginWelcome
                    onClicked: if (view.model) view.model.loginOrRegister()
                }
                AccountActionRow {
                    objectName: "accountLogout"
                    visible: view.model !== null && !view.model.guest
                    width: parent.width
                    iconName: "logout"
                    destructive: true
                    title: L10n.logout
                    subtitle: L10n.logoutDesc
                    onClicked: view.confirmLogout()
                }
            }
        }
    }
}
