import QtQuick
import Pelko
import Pelko.App

// The node connects but real data does not get through.
HintBanner {
    id: root
    required property DashboardHints hints
    objectName: "dataStuckHintBanner"
    namePrefix: "dataStuck"
    shown: hints.dataStuckVisible
    iconName: "wifi_off"
    text: hints.smartSwitchNode ? L10n.nodeStuckHintAuto : L10n.nodeStuckHint
    cardColor: Theme.scheme.errorContainer
    textColor: Theme.scheme.onErrorContainer
    actionText: L10n.selectNode
    onIgnoreClicked: hints.ignoreDataStuck()
    onActionClicked: hints.selectNode()
}
