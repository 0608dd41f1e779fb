import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Pelko

Item {
    id: root
    width: 400; height: 400

    FloatLayout {
        id: floatLayout
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: "white" }
        floatingChild: FloatWrapper { Rectangle { objectName: "fab"; width: 56; height: 56; color: "orange" } }
    }

    SwipeView {
        id: pages
        y: 0; width: 200; height: 100
        Repeater {
            model: [false, true]
            delegate: KeepScope {
                required property bool modelData
                required property int index
                objectName: "scope" + index
                keep: modelData
                inView: SwipeView.isCurrentItem
                content: Item { property int counter: 0 }
            }
        }
    }

    TestCase {
        name: "FloatAndKeep"
        when: windowShown

        function test_floatingChildSits16FromTheCorner() {
            const fab = findChild(floatLayout, "fab")
            const p = fab.mapToItem(root, 0, 0)
            compare(p.x + fab.width, 400 - 16)
            compare(p.y + fab.height, 400 - 16)
        }

        function test_keepDecidesWhetherStateSurvives() {
            const dropped = findChild(pages, "scope0")
            const kept = findChild(pages, "scope1")
            dropped.item.counter = 5
            pages.currentIndex = 1
            kept.item.counter = 7
            pages.currentIndex = 0
            tryCompare(pages, "currentIndex", 0)
            compare(dropped.item.counter, 0)  // built afresh
            compare(kept.item.counter, 7)
        }
    }
}
