import QtQuick
import QtTest
import Pelko

// A 1366 by 768 screen at 140 %: the window is 975 by 549 logical pixels. A
// dialog with more choices than fit stays inside it, its content scrolls and
// follows the keyboard, and the page behind keeps still.
Item {
    id: root
    width: 975; height: 549

    // The page behind: a long list that scrolls on the arrow keys when it
    // has the keyboard.
    ListView {
        id: page
        anchors.fill: parent
        model: 60
        focus: true
        delegate: Text { required property int index; text: "row " + index; height: 40 }
    }
    DialogHost { id: host }
    Component { id: options; OptionsDialog {} }

    TestCase {
        name: "DialogFit"
        when: windowShown
        readonly property var languages: ["Follow system", "English", "Русский", "日本語", "简体中文",
                                          "繁體中文", "فارسی"]
        function init() { tryCompare(host, "openCount", 0); page.forceActiveFocus(); page.contentY = 0 }
        function cleanup() {
            if (host.openCount > 0) host.lastDialog.done(undefined)
            host.anchors.fill = root
            Theme.setTextScale(1.0)
        }

        function inside(item, area) {
            const r = item.mapToItem(area, 0, 0)
            return r.y >= -0.5 && r.y + item.height <= area.height + 0.5
        }

        function test_tallDialogStaysInTheWindow_data() {
            return [{ tag: "text 1.0", scale: 1.0 }, { tag: "text 1.4", scale: 1.4 }]
        }
        function test_tallDialogStaysInTheWindow(data) {
            Theme.setTextScale(data.scale)
            const d = host.showCommonDialog(options, { title: "Language", options: languages,
                                                      value: languages[6] }, function () {})
            waitForRendering(d)
            const content = findChild(d, "dialogContent")
            tryVerify(function () { return findChild(d, "option_6").children.length > 0 && inside(d, root) },
                      2000, "the dialog inside the window")
            const top = d.mapToItem(root, 0, 0).y
            verify(top >= 0 && top + d.height <= root.height,
                   "dialog " + top + ".." + (top + d.height) + " in " + root.height)
            // The content scrolls, and says so.
            verify(content.contentHeight > content.height - 32, "the content scrolls")
            const thumb = findChild(content, "scrollThumb")
            tryVerify(function () { return thumb && thumb.visible && thumb.opacity > 0 }, 2000, "the thumb shows")
            // The choice it opens on, the last, shows.
            tryVerify(function () { return inside(findChild(d, "option_6"), content) }, 2000, "the last choice shows")
            // The arrows walk up the choices; each shows as it takes the keyboard,
            // and the page behind never moves.
            for (let i = 5; i >= 0; --i) {
                keyClick(Qt.Key_Up)
                const row = findChild(d, "option_" + i)
                verify(findChild(row, "listItemFocusRing").visible, "the ring on " + i)
                tryVerify(function () { return inside(row, content) }, 2000, "option " + i + " shows")
            }
            keyClick(Qt.Key_Up)
            for (let i = 1; i <= 6; ++i) keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_PageDown)
            tryVerify(function () { return inside(findChild(d, "option_6"), content) }, 2000, "back at the last")
            compare(page.contentY, 0, "the page behind kept still")
        }

        // The nine colour schemes: the chosen one in the middle takes the
        // keyboard and shows its ring, and the thumb shows that more lie below.
        function test_chosenOfNineTakesTheKeyboard() {
            const schemes = ["tonal spot", "fidelity", "monochrome", "neutral", "vibrant", "expressive",
                             "content", "rainbow", "fruit salad"]
            const d = host.showCommonDialog(options, { title: "Color schemes", options: schemes,
                                                      value: schemes[4] }, function () {})
            waitForRendering(d)
            const chosen = findChild(d, "option_4")
            tryVerify(function () { return findChild(chosen, "listItemFocusRing").visible }, 2000, "the chosen's ring")
            verify(!findChild(findChild(d, "option_0"), "listItemFocusRing").visible)
            const content = findChild(d, "dialogContent")
            verify(inside(chosen, content), "the chosen shows")
            const thumb = findChild(content, "scrollThumb")
            tryVerify(function () { return thumb && thumb.visible && thumb.opacity > 0 }, 2000, "the thumb shows")
        }

        // Centred at half a unit (an odd width or height left round it), the
        // software renderer drew a text's underline only part of the way
        // (the link question's address): a dialog comes to rest at whole
        // units, and its texts with it.
        function test_dialogRestsAtWholeUnits_data() {
            return [{ tag: "975 by 549", width: 975, height: 549 }, { tag: "760 by 760", width: 760, height: 760 },
                    { tag: "641 by 480", width: 641, height: 480 }, { tag: "700 by 501", width: 700, height: 501 }]
        }
        function test_dialogRestsAtWholeUnits(data) {
            host.anchors.fill = undefined
            host.width = data.width
            host.height = data.height
            const d = host.showCommonDialog(options, { title: "Language", options: languages,
                                                      value: languages[1] }, function () {})
            waitForRendering(d)
            // The popup's own item, once its entrance (a scale from 0.8) is over.
            const popupItem = d.parent.parent
            tryCompare(popupItem, "scale", 1)
            // Waited for: the last frames of the entrance pass fractions.
            for (const item of [d, findChild(d, "dialogContent"), findChild(d, "option_1")]) {
                tryVerify(function () {
                    const at = item.mapToItem(root, 0, 0)
                    return at.x === Math.round(at.x) && at.y === Math.round(at.y)
                }, 3000, item + " rests at whole units in " + data.tag)
            }
        }
    }
}
