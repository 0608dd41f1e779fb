import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 400; height: 400

    Component { id: iconComponent; CommonTargetIcon { size: 24 } }
    Component { id: boxComponent; ColorSchemeBox { width: 88 } }
    Component { id: previewComponent; PrimaryColorBox {} }

    TestCase {
        name: "Icons"
        when: windowShown
        readonly property string png: "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGO4o6EBRwzEcQDzAxLBI9OCRQAAAABJRU5ErkJggg=="

        // The one source the icon shows.
        function shown(icon) {
            const content = findChild(icon, "targetIconContent")
            for (let i = 0; i < content.children.length; ++i)
                if (content.children[i].visible) return content.children[i]
            return null
        }

        function test_targetIconSources_data() {
            return [
                { tag: "empty", src: "", mode: "default" },
                { tag: "inline", src: "data:image/png;base64," + png, mode: "inline" },
                // Not valid Base64: taken as a web address, which cannot load.
                { tag: "invalid inline", src: "data:image/png;base64,@@@", mode: "web" },
                { tag: "web", src: "https://icons.invalid/a.png", mode: "web" },
            ]
        }
        function test_targetIconSources(data) {
            const icon = createTemporaryObject(iconComponent, root, { src: data.src })
            compare(icon.mode, data.mode)
            compare([icon.width, icon.height], [24, 24])
            if (data.mode === "default") compare(shown(icon).objectName, "defaultTargetIcon")
            if (data.mode === "inline") {
                tryCompare(findChild(icon, "inlineTargetIcon"), "status", Image.Ready)
                compare(shown(icon).objectName, "inlineTargetIcon")
            }
            if (data.mode === "web") {
                // Until a file is known the default icon stands in.
                compare(shown(icon).objectName, "webTargetIcon")
                compare(shown(icon).file, "")
                verify(findChild(shown(icon), "defaultTargetIcon") !== null)
            }
        }

        function test_inlineIconThatCannotDecodeFallsBack() {
            const icon = createTemporaryObject(iconComponent, root, { src: "data:image/png;base64,AAAA" })
            compare(icon.mode, "inline")
            tryVerify(() => shown(icon) !== null && shown(icon).objectName === "defaultTargetIcon")
        }

        function test_schemeBoxMarksTheSystemColour() {
            const system = createTemporaryObject(boxComponent, root)
            verify(findChild(system, "systemColorMark").visible)
            const chosen = createTemporaryObject(boxComponent, root, { primaryColor: "#2e7d32" })
            verify(!findChild(chosen, "systemColorMark").visible)
            verify(!Qt.colorEqual(system.scheme.primary, chosen.scheme.primary))
            compare(system.height, system.width)
        }

        function test_schemeBoxSelectionAndPress() {
            let pressed = 0
            const box = createTemporaryObject(boxComponent, root, { primaryColor: "#2e7d32",
                selectedAction: () => pressed += 1 })
            const card = findChild(box, "colorSchemeCard")
            const badge = findChild(box, "colorSchemeSelected")
            verify(!badge.visible)
            box.isSelected = true
            verify(badge.visible)
            compare([badge.width, badge.height], [24, 24])
            // The card is drawn in the previewed scheme, not the application's.
            verify(Qt.colorEqual(card.borderColor, box.scheme.primary))
            mouseClick(card, 10, 10)
            compare(pressed, 1)
        }

        // Without a colour the preview ignores the configured seed; it always
        // takes the surrounding brightness.
        function test_previewIgnoresConfiguredColourAndFollowsBrightness() {
            const free = createTemporaryObject(previewComponent, root)
            const configured = createTemporaryObject(previewComponent, root, { ignoreConfig: false })
            const before = free.scheme.primary
            const seed = Theme.seedColor
            Theme.setSeedColor("#6a1b9a")
            verify(Qt.colorEqual(free.scheme.primary, before))
            verify(!Qt.colorEqual(configured.scheme.primary, before))
            verify(Qt.colorEqual(configured.scheme.primary, Theme.scheme.primary))
            const dark = Theme.scheme.isDark
            Theme.setDark(!dark)
            compare(free.scheme.isDark, !dark)
            Theme.setDark(dark)
            compare(free.scheme.isDark, dark)
            Theme.setSeedColor(seed)
        }
    }
}
