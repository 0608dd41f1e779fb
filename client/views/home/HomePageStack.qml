import QtQuick
import Pelko
import QtQuick.Controls.Basic

// A page's own stack: the page's view first, then what the page opens.
Navigator {
    id: stack
    required property string view
    required property var pageProperties
    objectName: "pageStack"
    Component.onCompleted: stack.push(Qt.resolvedUrl(stack.view), stack.pageProperties, StackView.Immediate)
}
