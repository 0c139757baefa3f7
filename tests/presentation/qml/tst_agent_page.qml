import QtQuick
import QtTest
import Quillmarsh

Item {
    id: root

    width: 1100
    height: 1000

    Component {
        id: pageComponent
        AgentIntegrationPage { anchors.fill: parent }
    }

    TestCase {
        name: "AgentIntegrationPage"
        when: windowShown

        function copiedIn(language) {
            ThemeManager.locale = language
            const page = createTemporaryObject(pageComponent, root)
            waitForRendering(page)
            Clipboard.setText("")
            mouseClick(findChild(page, "agentCopyButton"))
            const shown = findChild(page, "agentPromptText").text
            compare(Clipboard.text(), shown)
            verify(shown.endsWith("\n"))
            verify(shown.startsWith("Quillmarsh is a file auto-organization tool"))
            verify(findChild(page, "agentCopiedBar").visible)
            return shown
        }

        function test_theCopiedTextIsTheShownOneInBothLanguages() {
            const chinese = copiedIn("zh_CN")
            const english = copiedIn("en_US")
            compare(english, chinese)
            ThemeManager.locale = "zh_CN"
        }
    }
}
