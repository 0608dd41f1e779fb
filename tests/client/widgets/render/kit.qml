import QtQuick
import Pelko

Rectangle {
    color: Theme.scheme.surface
    Column {
        x: 20; y: 20; spacing: 16
        Row { spacing: 8
            CommonChip { label: "DIRECT"; avatar: "bolt" }
            CommonChip { label: "keyword"; type: "delete" }
            FilledButton { text: "Filled" }
            FilledButton { text: "Tonal"; tonal: true }
            TextButton { text: "Text" }
        }
        Row { spacing: 16
            CommonCheckBox { value: true }
            CommonCheckBox { value: false }
            CommonSwitch { value: true }
            CommonSwitch { value: false }
            CommonRadio { checkedState: true }
            CommonRadio { checkedState: false }
            SelectIcon {}
        }
        Row { spacing: 16
            CommonFloatingActionButton { iconName: "add"; label: "Extended" }
            CommonFloatingActionButton { iconName: "add"; label: "Collapsed"; extendedSource: false }
            CommonCircleLoading { width: 48; height: 48 }
        }
        EmojiText { plainText: "Tokyo 🇯🇵 node 😀"; font: Theme.bodyLarge; color: Theme.scheme.onSurface }
        TooltipText { width: 120; text: "A long label that is cut"; font: Theme.bodyMedium; color: Theme.scheme.onSurface }
        Row { spacing: 16
            DisabledMask { disabled: true; width: 120; height: 40
                Rectangle { width: 120; height: 40; radius: 8; color: Theme.scheme.primary } }
            Rectangle { width: 120; height: 40; radius: 8; color: Theme.scheme.primary }
        }
        ColorPalette { width: 250; height: 250; color: Theme.scheme.primary }
    }
}
