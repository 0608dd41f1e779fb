import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 600; height: 900

    Component { id: headerComponent; ListHeader { width: 400; title: "General" } }
    Component {
        id: headerWithActions
        ListHeader {
            width: 400; title: "General"
            IconButton { width: 40; height: 40 }
            IconButton { width: 40; height: 40 }
        }
    }
    Component {
        id: sectionComponent
        GenerateSection {
            width: 400
            property alias first: a
            ListItem { id: a; width: parent.width; title: "A" }
            ListItem { width: parent.width; title: "B" }
        }
    }
    Component { id: emptySection; GenerateSection { width: 400; title: "Nothing" } }
    Component {
        id: sectionV2Component
        GenerateSectionV2 {
            width: 400; title: "Rows"
            ListItem { width: parent.width; title: "A" }
            ListItem { width: parent.width; title: "B" }
            ListItem { width: parent.width; title: "C" }
        }
    }
    Component { id: emptySectionV2; GenerateSectionV2 { width: 400; title: "Rows" } }
    Component {
        id: tappableSectionV2
        GenerateSectionV2 {
            width: 400; title: "Rows"
            property alias first: firstRow
            ListItem { id: firstRow; width: parent.width; title: "A"; tapAction: function () {} }
            ListItem { width: parent.width; title: "B"; tapAction: function () {} }
        }
    }
    Component { id: selectedRow; CommonSelectedListItem { width: 400; title: "DOMAIN,example.com" } }
    Component { id: inputRow; CommonInputListItem { width: 400; height: 60; title: "Entry" } }
    Component { id: selectedInputRow; CommonSelectedInputListItem { width: 400; height: 60; title: "Entry" } }

    TestCase {
        name: "ListSections"
        when: windowShown

        function test_listHeaderInsetsAndActions() {
            const h = createTemporaryObject(headerComponent, root)
            compare(h.leftInset, 16 * Theme.mApFactor)
            compare(h.topInset, 24 * Theme.mApFactor)
            compare(h.rightInset, 8 * Theme.mApFactor)
            compare(h.bottomInset, 8 * Theme.mApFactor)
            const title = findChild(h, "listHeaderTitle")
            compare(title.font.weight, 600)
            verify(Qt.colorEqual(title.color, ColorExt.opacity80(Theme.scheme.onSurfaceVariant)))
            // No actions: just the 8-wide trailing gap.
            compare(findChild(h, "listHeaderActions").width, 8)
            const withActions = createTemporaryObject(headerWithActions, root)
            const actions = findChild(withActions, "listHeaderActions")
            compare(actions.width, 40 + 4 + 40 + 8)
            compare(actions.x + actions.width, withActions.width - withActions.rightInset)
        }

        function test_sectionHeader_data() {
            return [
                { tag: "titled", title: "General", isFirst: false, header: true, top: 24 },
                { tag: "first", title: "General", isFirst: true, header: true, top: 8 },
                { tag: "untitled", title: "", isFirst: false, header: false, top: 0 },
            ]
        }
        function test_sectionHeader(data) {
            const s = createTemporaryObject(sectionComponent, root, { title: data.title, isFirst: data.isFirst })
            const header = findChild(s, "sectionHeader")
            compare(header.visible, data.header)
            if (data.header) {
                compare(header.topInset, data.isFirst ? 8 * Theme.apFactor : 24 * Theme.mApFactor)
                compare(s.first.mapToItem(s, 0, 0).y, header.height)
            } else {
                compare(s.first.mapToItem(s, 0, 0).y, 0)
            }
        }

        function test_emptySectionsHaveNoHeader() {
            const s = createTemporaryObject(emptySection, root)
            verify(!findChild(s, "sectionHeader").visible)
            compare(s.height, 0)
            const v2 = createTemporaryObject(emptySectionV2, root)
            verify(!findChild(v2, "sectionHeader").visible)
            compare(v2.height, 0)
        }

        // Cards 2 apart; the group's outer corners round 18, the inner ones 4.
        function test_sectionV2Cards() {
            const s = createTemporaryObject(sectionV2Component, root)
            verify(findChild(s, "sectionHeader").visible)
            const block = findChild(s, "sectionBlock")
            const cards = []
            for (let i = 0; i < block.children.length; ++i)
                if (block.children[i].objectName === "sectionCard") cards.push(block.children[i])
            compare(cards.length, 3)
            cards.sort((a, b) => a.y - b.y)
            compare(cards[1].y - (cards[0].y + cards[0].height), 2)
            compare([cards[0].topLeftRadius, cards[0].bottomLeftRadius], [18, 4])
            compare([cards[1].topLeftRadius, cards[1].bottomLeftRadius], [4, 4])
            compare([cards[2].topLeftRadius, cards[2].bottomLeftRadius], [4, 18])
            verify(Qt.colorEqual(cards[0].color, Theme.scheme.surfaceContainerHigh))
        }

        // The press highlight of a row keeps inside its card's rounded corners
        // (it used to fill the row's square).
        function test_pressHighlightKeepsTheCorners() {
            const s = createTemporaryObject(tappableSectionV2, root, { x: 50, y: 50 })
            const block = findChild(s, "sectionBlock")
            waitForRendering(block)
            const corner = s.first.mapToItem(root, 1, 1)
            const before = grabImage(root).pixel(corner.x, corner.y)
            mousePress(s.first, 100, s.first.height / 2)
            tryVerify(() => findChild(s.first, "listItemArea").down)
            waitForRendering(block)
            const pressed = grabImage(root)
            mouseRelease(s.first, 100, s.first.height / 2)
            verify(Qt.colorEqual(pressed.pixel(corner.x, corner.y), before))
            // Well inside the row the highlight shows.
            const middle = s.first.mapToItem(root, 100, s.first.height / 2)
            verify(!Qt.colorEqual(pressed.pixel(middle.x, middle.y), grabImage(root).pixel(middle.x, middle.y)))
        }

        function test_selectedListItemSplitsCardAndCheckbox() {
            let pressed = 0, selected = 0
            const row = createTemporaryObject(selectedRow, root, { isSelected: true,
                pressAction: () => pressed += 1, selectedAction: () => selected += 1 })
            const card = findChild(row, "selectedListCard")
            compare(card.x, 16)
            compare(card.width, 400 - 32)
            compare(card.cornerRadius, 18)
            compare(card.type, "filled")
            verify(card.isSelected)
            verify(card.height >= Theme.measure.bodyMediumHeight + 32)
            mouseClick(card, 40, card.height / 2)
            compare([pressed, selected], [1, 0])
            mouseClick(findChild(row, "selectedListCheck"))
            compare([pressed, selected], [1, 1])
            verify(row.isSelected)  // the caller decides
        }

        function test_inputListOutline_data() {
            return [
                { tag: "single", isFirst: true, isLast: true, dec: false, top: 24, bottom: 24, divider: false },
                { tag: "first", isFirst: true, isLast: false, dec: false, top: 24, bottom: 0, divider: true },
                { tag: "middle", isFirst: false, isLast: false, dec: false, top: 0, bottom: 0, divider: true },
                { tag: "last", isFirst: false, isLast: true, dec: false, top: 0, bottom: 24, divider: false },
                { tag: "dragged copy", isFirst: true, isLast: false, dec: true, top: 0, bottom: 0, divider: false },
            ]
        }
        function test_inputListOutline(data) {
            const row = createTemporaryObject(inputRow, root,
                { isFirst: data.isFirst, isLast: data.isLast, isDecorator: data.dec })
            const outline = findChild(row, "inputListCard")
            compare([outline.topLeftRadius, outline.topRightRadius], [data.top, data.top])
            compare([outline.bottomLeftRadius, outline.bottomRightRadius], [data.bottom, data.bottom])
            const divider = findChild(row, "inputListDivider")
            compare(divider.visible, data.divider)
            if (data.divider) compare([divider.x, divider.width], [14, 400 - 28])
        }

        function test_selectingTogglesInsteadOfOpening_data() {
            return [
                { tag: "browsing", selecting: false, dec: false, opened: 1, toggled: 0 },
                { tag: "selecting", selecting: true, dec: false, opened: 0, toggled: 1 },
                { tag: "dragged copy", selecting: false, dec: true, opened: 0, toggled: 0 },
            ]
        }
        function test_selectingTogglesInsteadOfOpening(data) {
            let opened = 0, toggled = 0
            const row = createTemporaryObject(selectedInputRow, root, { isSelecting: data.selecting,
                isDecorator: data.dec, openAction: () => opened += 1, selectedAction: () => toggled += 1 })
            mouseClick(row, 60, row.height / 2)
            compare([opened, toggled], [data.opened, data.toggled])
        }
    }
}
