import QtQuick
import Pelko
import Pelko.App

// Live support, opened over the dashboard. This build has no embedded web
// view, so the page hands the chat to the system browser.
CommonScaffold {
    id: page
    objectName: "supportChatPage"
    required property DashboardFrameModel frame
    title: L10n.onlineSupport
    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 20
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "support_agent"
            size: 56
            color: Theme.scheme.primary
        }
        FilledButton {
            objectName: "supportOpenInBrowser"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.openInBrowser
            onClicked: page.frame.openLink(page.frame.siteLink)
        }
    }
}
