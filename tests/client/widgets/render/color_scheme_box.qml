import QtQuick
import Pelko

Rectangle {
    color: Theme.scheme.surface
    Column {
        x: 20; y: 20; spacing: 20
        Row {
            spacing: 12
            ColorSchemeBox { width: 88 }
            ColorSchemeBox { width: 88; primaryColor: "#2e7d32"; isSelected: true }
            ColorSchemeBox { width: 88; primaryColor: "#c62828" }
            ColorSchemeBox { width: 88; primaryColor: "#1565c0" }
            ColorSchemeBox { width: 88; primaryColor: "#f9a825"; isSelected: true }
        }
        Row {
            spacing: 16
            CommonTargetIcon { size: 32 }
            CommonTargetIcon { size: 32; src: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGO4o6EBRwzEcQDzAxLBI9OCRQAAAABJRU5ErkJggg==" }
            CommonTargetIcon { size: 32; src: "data:image/png;base64,@@@" }
        }
        Row {
            spacing: 16
            SuperellipseShape { width: 120; height: 80; radius: 24; color: Theme.scheme.primaryContainer }
            SuperellipseShape { width: 120; height: 80; radius: 24; color: Theme.scheme.surfaceContainerLow
                borderWidth: 1; borderColor: Theme.scheme.primary }
            ColorSchemeSwatch { width: 80; height: 80; primary: "#c62828"; secondary: "#2e7d32"; tertiary: "#1565c0" }
        }
        StatusManager {
            id: status
            width: 400; height: 120
            Component.onCompleted: ViewContext.showNotifier(status, "Profile saved")
        }
    }
}
