import QtQuick
import QtTest
import Pelko.L10nTest

Item {
    id: page
    width: 320
    height: 120

    Text {
        id: label
        objectName: "pasteLabel"
        text: L10n.pasteFromClipboard
    }

    // A method in a binding re-runs because its argument is a property that
    // changes with the language.
    Text {
        id: emptyList
        objectName: "emptyListLabel"
        text: L10n.nullTip(L10n.logs)
    }

    TestCase {
        name: "LanguageSwitch"
        when: windowShown

        function init() {
            LocaleSwitch.load("en")
        }

        function test_labelFollowsTheLanguageWithoutReload() {
            compare(label.text, "Paste from clipboard")
            LocaleSwitch.load("zh_CN")
            compare(label.text, "从剪贴板粘贴")
            LocaleSwitch.load("zh_TW")
            compare(label.text, "從剪貼簿貼上")
            LocaleSwitch.load("en")
            compare(label.text, "Paste from clipboard")
        }

        function test_boundMethodFollowsTheLanguage() {
            compare(emptyList.text, "No Logs yet")
            LocaleSwitch.load("zh_CN")
            compare(emptyList.text, "暂无日志")
        }

        function test_unsupportedLocaleShowsEnglish() {
            LocaleSwitch.load("zh_CN")
            LocaleSwitch.load("fr_FR")
            compare(label.text, "Paste from clipboard")
        }
    }
}
