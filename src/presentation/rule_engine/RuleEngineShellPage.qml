import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The rule workspace: six tabs with the add button of the current tab, the help box of the
// tab, and over them the editors and drawers the lists open. Hidden tabs stay alive.
Item {
    id: page

    property var ruleViewModel: null
    property var userViewModel: null
    readonly property alias pageState: pageState
    readonly property alias addMenu: addMenu
    // The editors and drawers, bottom to top, each a Component (null: none).
    property var overlayComponents: ({ "ruleWizard": ruleWizardComponent })

    RuleEngineShellPageState {
        id: pageState
        onCurrentTabChanged: dismissMenu()
        onMenuChanged: isMenuOpen ? addMenu.open() : addMenu.close()
        onPickCommonDirRequested: dirsState.pickAndAddDirectory()
    }
    ConditionLibraryViewState {
        id: conditionState
        language: L10n.language
        userViewModel: page.userViewModel
        onEditRequested: uuid => pageState.openConditionWizard(uuid)
    }
    ActionLibraryViewState {
        id: actionState
        language: L10n.language
        userViewModel: page.userViewModel
        onEditRequested: uuid => pageState.openActionWizard(uuid)
    }
    CommonDirsViewState {
        id: dirsState
        language: L10n.language
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            Repeater {
                model: pageState.tabs

                TabButton {
                    required property int index
                    required property var modelData
                    readonly property bool current: pageState.currentTab === index

                    objectName: "workspaceTab" + index
                    Accessible.name: L10n.t(modelData.labelKey)
                    implicitHeight: 36
                    checkable: false
                    onClicked: pageState.currentTab = index
                    background: Rectangle {
                        color: "transparent"
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 2
                            visible: current
                            color: Theme.accent
                        }
                    }
                    contentItem: RowLayout {
                        spacing: 6
                        Icon {
                            glyph: modelData.glyph
                            size: 16
                            color: current ? Theme.accent : Theme.textPrimary
                        }
                        Text {
                            text: L10n.t(modelData.labelKey)
                            font.pixelSize: Theme.bodySize
                            font.weight: current ? Font.DemiBold : Font.Normal
                            color: current ? Theme.accent : Theme.textPrimary
                        }
                    }
                }
            }
            Item { Layout.fillWidth: true }
            GradientFilledButton {
                id: addButton

                objectName: "workspaceAddButton"
                text: L10n.t(pageState.addButtonLabelKey)
                handler: () => page.openAddMenu()
                contentItem: RowLayout {
                    spacing: 6
                    Icon { glyph: "add"; size: 14; color: addButton.look.text }
                    Text {
                        text: addButton.text
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: addButton.look.text
                    }
                    Icon { glyph: "chevronDown"; size: 14; color: addButton.look.text }
                }
            }
        }

        StackLayout {
            objectName: "workspaceTabs"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: pageState.currentTab

            ExecutionRulesView {
                id: rulesView
                ruleViewModel: page.ruleViewModel
                userViewModel: page.userViewModel
            }
            TemplateLibraryView {
                listState: conditionState
                canLoad: page.userViewModel !== null
            }
            TemplateLibraryView {
                listState: actionState
                canLoad: page.userViewModel !== null
                nameColumnKey: "thActionName"
                emptyGlyph: "flash"
                hasEmptyState: false
            }
            CommonDirsView {
                listState: dirsState
                canLoad: page.userViewModel !== null
            }
            Item { objectName: "fileTypesPlace" }
            Item { objectName: "watchdogPlace" }
        }

        CommonFooter {
            objectName: "workspaceFooter"
            Layout.fillWidth: true
            title: L10n.t(pageState.tabs[pageState.currentTab].labelKey)
            lines: pageState.tips(pageState.currentTab, L10n.language)
        }
    }

    Connections {
        target: rulesView.listState
        function onOpenWizardRequested(uuid, step, isCopy) { pageState.openRuleWizard(uuid, step, isCopy) }
    }

    // The rule wizard, made for each opening (new, edit at a step, or copy) and removed on close.
    Component {
        id: ruleWizardComponent

        Loader {
            active: pageState.ruleWizardOpen
            sourceComponent: RuleWizardDrawer {
                ruleViewModel: page.ruleViewModel
                userViewModel: page.userViewModel
                onClosed: pageState.closeRuleWizard()
                Component.onCompleted: {
                    if (pageState.ruleWizardUuid.length === 0)
                        openNewRule()
                    else if (pageState.ruleWizardIsCopy)
                        openCopy(pageState.ruleWizardUuid)
                    else
                        openRule(pageState.ruleWizardUuid, pageState.ruleWizardStep)
                }
            }
        }
    }

    // The overlays over the whole page, in their fixed order.
    Repeater {
        model: pageState.overlayOrder

        Loader {
            required property string modelData
            objectName: modelData + "Place"
            anchors.fill: parent
            sourceComponent: page.overlayComponents[modelData] || null
        }
    }

    WorkspaceDialogHost {
        anchors.fill: parent
        states: [rulesView.listState, conditionState, actionState, dirsState]
        onNoticeActionChosen: (uuid, step) => pageState.openRuleWizard(uuid, step, false)
    }

    WorkspaceAddMenu {
        id: addMenu

        entries: pageState.menuEntries
        onClosed: pageState.dismissMenu()
        onEntryChosen: entryId => pageState.chooseEntry(entryId)
    }

    function openAddMenu() {
        if (addButton.width <= 0)
            return
        const corner = addButton.mapToItem(null, 0, addButton.height)
        const place = pageState.menuPosition(corner.x, corner.y, page.Window.width)
        addMenu.x = place.x
        addMenu.y = place.y
        pageState.openMenu()
    }
}
