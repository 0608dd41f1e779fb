import QtQuick
import Pelko
import Pelko.App

// The system proxy carries hardly any traffic: some apps may bypass it.
HintBanner {
    id: root
    required property DashboardHints hints
    objectName: "enhancedHintBanner"
    namePrefix: "enhanced"
    shown: hints.enhancedVisible
    iconName: "tips_and_updates"
    text: L10n.noTrafficHint
    cardColor: Theme.scheme.tertiaryContainer
    textColor: Theme.scheme.onTertiaryContainer
    actionText: L10n.enhancedMode
    onIgnoreClicked: hints.ignoreEnhanced()
    onActionClicked: hints.enhancedMode()
}
