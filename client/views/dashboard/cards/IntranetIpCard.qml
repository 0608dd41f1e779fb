import QtQuick
import Pelko
import Pelko.App

// The computer's local address; the loading indicator while a lookup runs
// after a network change, "No network" when no interface has one.
CommonCard {
    id: root
    required property IntranetIpCardModel model
    readonly property real lineHeight: (Theme.measure ? Theme.measure.bodyMediumHeight : 20) + 2
    readonly property string address: model.address

    objectName: "intranetIpCard"
    implicitHeight: DashboardCards.widgetHeight(1, Theme.textScaleFactor)
    info: ({ label: L10n.intranetIP, iconData: "devices" })
    pressAction: function () {}

    Item {
        id: body
        width: parent.width
        height: root.height - parent.y

        CardLine {
            objectName: "intranetLine"
            x: 16 * Theme.mApFactor
            width: body.width - 2 * x
            height: root.lineHeight
            y: body.height - height - 12 * Theme.mApFactor
            lineText: root.address
            current: root.model.line === IntranetIpCardModel.AddressLine ? addressLine
                   : root.model.line === IntranetIpCardModel.NoNetworkLine ? noNetworkLine : loadingLine
        }
    }

    Component {
        id: addressLine
        CardLineText { objectName: "intranetAddress"; fromLine: true }
    }
    Component {
        id: noNetworkLine
        CardLineText { objectName: "intranetNoNetwork"; text: L10n.noNetwork }
    }
    Component {
        id: loadingLine
        CardLoadingLine { objectName: "intranetLoading" }
    }
}
