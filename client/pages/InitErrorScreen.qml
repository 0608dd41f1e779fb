import QtQuick
import Pelko
import Pelko.App

// Shown instead of the root view when the start failed: what went wrong and
// where, selectable, and a button that copies both. English only: the
// language may be what failed to load.
Rectangle {
    id: root
    objectName: "initErrorScreen"
    required property InitErrorReport report
    color: Theme.scheme.errorContainer
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        id: titleBar
        objectName: "initErrorTitleBar"
        width: parent.width
        height: 56
        color: Theme.scheme.error
        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            text: "Init Failed"
            textFormat: Text.PlainText
            color: Theme.scheme.onError
            font: Theme.titleLarge
        }
    }

    Flickable {
        id: scroller
        objectName: "initErrorContent"
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: content.height + 96
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 16

            Row {
                width: parent.width
                spacing: 12
                Icon {
                    id: warning
                    name: "warning"
                    size: 32
                    color: Theme.scheme.onErrorContainer
                }
                Text {
                    width: parent.width - warning.width - parent.spacing
                    anchors.verticalCenter: warning.verticalCenter
                    text: "The application encountered a critical error during startup and cannot continue."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.scheme.onErrorContainer
                    font.bold: true
                    font.pixelSize: Theme.bodyLarge.pixelSize
                }
            }

            Text {
                text: "Error Details:"
                textFormat: Text.PlainText
                color: Theme.scheme.onErrorContainer
                font: Theme.titleSmall
            }
            TextEdit {
                objectName: "initErrorText"
                width: parent.width
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: root.report.errorText
                color: Theme.scheme.onErrorContainer
                font: Theme.bodyMedium
            }

            Text {
                text: "Stack Trace:"
                textFormat: Text.PlainText
                color: Theme.scheme.onErrorContainer
                font: Theme.titleSmall
            }
            TextEdit {
                objectName: "initErrorStack"
                width: parent.width
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAnywhere
                text: root.report.stackText
                color: Theme.scheme.onErrorContainer
                font.family: "JetBrains Mono"
                font.pixelSize: 12
            }
        }
    }

    CommonFloatingActionButton {
        objectName: "copyDetailsButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        iconName: "content_copy"
        label: "Copy Details"
        Accessible.name: label
        Accessible.ignored: !visible
        onClicked: root.report.copyDetails()
    }

    Rectangle {
        id: notice
        objectName: "copiedNotice"
        visible: noticeTimer.running
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 88
        width: noticeText.implicitWidth + 32
        height: 48
        radius: 8
        color: Theme.scheme.inverseSurface
        Text {
            id: noticeText
            anchors.centerIn: parent
            text: "Error details copied to clipboard"
            textFormat: Text.PlainText
            color: Theme.scheme.onInverseSurface
            font: Theme.bodyMedium
        }
    }
    Timer {
        id: noticeTimer
        interval: 2000
    }
    Connections {
        target: root.report
        function onCopied() { noticeTimer.restart() }
    }
}
