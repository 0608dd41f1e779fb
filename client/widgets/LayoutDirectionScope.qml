import QtQuick

// Lays its content out in the interface language's direction. The direction is
// the application's, which Qt's own translations set when the language is
// loaded (right to left under Persian); Qt Quick mirrors anchors, rows, grids,
// list views, text alignment and the controls' insides under it. The root view
// is one such scope. A view that stays left to right in every language (the
// boot splash, the exit overlay) is a scope with `leftToRight` set: mirroring
// stops there for everything inside it, the dialogs of a dialog host inside it
// included.
Item {
    id: scope
    property bool leftToRight: false
    readonly property bool rightToLeft: !leftToRight && Application.layoutDirection === Qt.RightToLeft

    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true
}
