import QtQuick
import Pelko
import Pelko.App

// The support chat's page alone, as the dashboard pushes it.
LayoutDirectionScope {
    width: 760
    height: 760
    SupportChatPage { anchors.fill: parent }
}
