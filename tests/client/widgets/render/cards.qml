import QtQuick
import Pelko

Rectangle {
    color: Theme.scheme.surface
    Component { id: badge; SelectIcon {} }
    Grid {
        x: 20; y: 20; columns: 2; spacing: 20
        CommonCard { width: 320; height: 120; info: ({ label: "Plain card", iconData: "info" }); pressAction: function () {} }
        CommonCard { width: 320; height: 120; isSelected: true; info: ({ label: "Plain selected" }); selectedOverlay: badge }
        CommonCard { width: 320; height: 120; type: "filled"; info: ({ label: "Filled card" }) }
        CommonCard { width: 320; height: 120; type: "filled"; isSelected: true; info: ({ label: "Filled selected, with a rather long title that is cut" }) }
        SettingTextCard { width: 320; height: 48; text: "Setting text card" }
        SettingInfoCard { width: 320; height: 48; isSelected: true; info: ({ label: "Setting info", iconData: "star" }) }
    }
}
