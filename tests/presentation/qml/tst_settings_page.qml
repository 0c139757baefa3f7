import QtQuick
import QtQuick.Controls
import QtTest
import Quillmarsh

Item {
    id: root

    width: 1100
    height: 1300

    Component {
        id: pageComponent
        AppSettingsPage { anchors.fill: parent }
    }

    TestCase {
        name: "SettingsPage"
        when: windowShown

        property var page: null

        function init() {
            ThemeManager.locale = "zh_CN"
            ThemeManager.themeMode = "light"
            page = createTemporaryObject(pageComponent, root)
            waitForRendering(page)
        }

        // Clicks an option once the page has laid out what the last change rebuilt.
        function choose(name) {
            waitForRendering(page)
            mouseClick(findChild(page, name))
        }

        function test_modeAndLanguageApplyAtOnce() {
            choose("themeDark")
            compare(ThemeManager.themeMode, "dark")
            verify(Theme.dark)
            choose("languageEnglish")
            compare(ThemeManager.locale, "en_US")
            compare(L10n.language, "en")
            compare(findChild(page, "themeLight").text, "Light")
            choose("themeLight")
            compare(ThemeManager.themeMode, "light")
        }

        function test_theEnglishLineOnlyForAnExplicitEnglishChoice() {
            const note = findChild(page, "englishNote")
            verify(!note.visible)
            choose("languageEnglish")
            verify(note.visible)
            choose("languageSystem")
            compare(ThemeManager.locale, "")
            verify(!note.visible)
            choose("languageChinese")
            compare(ThemeManager.locale, "zh_CN")
            verify(!note.visible)
        }

        function test_theSliderEndsStoreWholeWidths() {
            const slider = findChild(page, "paneWidthSlider")
            mousePress(slider, 1, slider.height / 2)
            mouseMove(slider, -200, slider.height / 2)
            mouseRelease(slider, -200, slider.height / 2)
            compare(ThemeManager.paneWidth, 150)
            mousePress(slider, slider.width - 1, slider.height / 2)
            mouseMove(slider, slider.width + 200, slider.height / 2)
            mouseRelease(slider, slider.width + 200, slider.height / 2)
            compare(ThemeManager.paneWidth, 240)
            mouseClick(slider, slider.width / 3, slider.height / 2)
            const caption = findChild(page, "currentWidthText").text
            verify(/^当前宽度: \d+px$/.test(caption), caption)
        }

        function test_theNotificationRowIsInert() {
            choose("notifyErrors")
            choose("notifyNever")
            compare(findChild(page, "notificationRow").current, "all")
        }

        function test_switchingLaunchAtLoginOffStaysOffOnTheNextVisit() {
            const autoStart = findChild(page, "autoStartSwitch")
            if (!autoStart.checked)
                mouseClick(autoStart)
            verify(autoStart.checked)
            mouseClick(autoStart)
            verify(!autoStart.checked)
            const again = createTemporaryObject(pageComponent, root)
            waitForRendering(again)
            verify(!findChild(again, "autoStartSwitch").checked)
        }
    }
}
