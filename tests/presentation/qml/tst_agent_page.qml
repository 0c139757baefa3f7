import QtQuick
import QtTest
import Quillmarsh

Item {
    id: root

    width: 1100
    height: 1000

    // A window narrow enough for the prompt's longer lines to wrap.
    Item {
        id: narrow

        width: 560
        height: 1000
    }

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

        function test_theScenarioCardsAreNamedByTheirTexts() {
            const page = createTemporaryObject(pageComponent, root)
            for (const key of ["agentScenario1", "agentScenario2", "agentScenario3"]) {
                const card = findChild(page, "agentScenario_" + key)
                verify(card !== null, key)
                compare(card.Accessible.name, L10n.t(key))
            }
        }

        function test_theCopiedTextIsTheShownOneInBothLanguages() {
            const chinese = copiedIn("zh_CN")
            const english = copiedIn("en_US")
            compare(english, chinese)
            ThemeManager.locale = "zh_CN"
        }

        function test_thePromptBreaksItsLinesBetweenWords() {
            const page = createTemporaryObject(pageComponent, narrow)
            waitForRendering(page)
            const prompt = findChild(page, "agentPromptText")
            const text = prompt.text
            let breaks = 0
            for (let i = 1; i < text.length; ++i) {
                if (prompt.positionToRectangle(i).y > prompt.positionToRectangle(i - 1).y && text[i - 1] !== "\n") {
                    ++breaks
                    // Between words, or after a path's separator or a hyphen as text layout allows.
                    verify(/[\s\/\\-]/.test(text[i - 1]), "a line starts inside \"" + text.slice(i - 8, i + 8) + "\"")
                }
            }
            verify(breaks > 0, "the box is narrow enough for the prompt to wrap")
        }
    }
}
