import QtQuick
import QtQuick.Templates as T
import Pelko

// The floating button of a followed list: a block symbol while following, a
// back-to-the-newest symbol otherwise, the two forms swapping with a turn.
// The forms are pictures; the button above them takes the press and the
// keyboard.
Item {
    id: root
    property bool following: false
    signal toggled()
    width: forms.implicitWidth
    height: forms.implicitHeight
    FadeRotationScaleBox {
        id: forms
        anchors.fill: parent
        current: root.following ? followingForm : stoppedForm
    }
    T.AbstractButton {
        id: button
        objectName: root.following ? "followButton_on" : "followButton_off"
        anchors.fill: parent
        Accessible.name: root.following ? L10n.stopFollowingNewest : L10n.followNewest
        onClicked: root.toggled()
        Keys.onReturnPressed: button.clicked()
        Keys.onEnterPressed: button.clicked()
        Accessible.onPressAction: if (button.enabled) button.clicked()
        background: FocusRing { control: button; controlRadius: 16 }
        contentItem: Item {}
    }
    Component {
        id: followingForm
        CommonFloatingActionButton { iconName: "block"; focusPolicy: Qt.NoFocus; Accessible.ignored: true }
    }
    Component {
        id: stoppedForm
        CommonFloatingActionButton { iconName: "vertical_align_top"; focusPolicy: Qt.NoFocus; Accessible.ignored: true }
    }
}
