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
    readonly property alias dialogHost: dialogHost
    // The editors and drawers, bottom to top, each a Component (null: none).
    property var overlayComponents: ({ "ruleWizard": ruleWizardComponent,
                                       "protectionWizard": protectionWizardComponent,
                                       "groupEditor": groupEditorComponent,
                                       "cloudRulesDrawer": cloudDrawerComponent,
                                       "cloudConditionDrawer": cloudDrawerComponent,
                                       "cloudActionDrawer": cloudDrawerComponent,
                                       "cloudCommonDirDrawer": cloudDrawerComponent,
                                       "cloudFileTypeDrawer": cloudDrawerComponent,
                                       "cloudWatchdogDrawer": cloudDrawerComponent,
                                       "conditionTemplateWizard": conditionWizardComponent,
                                       "actionTemplateWizard": actionWizardComponent })
    // Per tab: the overlay of its cloud drawer and the data type it lists.
    readonly property var cloudOverlays: ["cloudRulesDrawer", "cloudConditionDrawer", "cloudActionDrawer",
                                          "cloudCommonDirDrawer", "cloudFileTypeDrawer", "cloudWatchdogDrawer"]
    readonly property var cloudDataTypes: ["rule_template", "condition_template", "action_template",
                                           "common_dir", "file_type_group", "watchdog_user_rule"]
    // The open cloud drawer's overlay ("" for none) and mode.
    property string cloudDrawerOverlay: ""
    property string cloudDrawerDataType: ""
    property bool cloudDrawerSelectMode: false

    // The group editor: open, and on which row (-1: a new group).
    property bool groupEditorOpen: false
    property int groupEditorIndex: -1

    function openGroupEditor(index) {
        groupEditorIndex = index
        groupEditorOpen = true
    }

    function openCloudDrawer(tab, selectMode) {
        cloudDrawerSelectMode = selectMode
        cloudDrawerDataType = cloudDataTypes[tab]
        cloudDrawerOverlay = cloudOverlays[tab]
    }
    // The protection wizard: open, on which listed rule ("" for none), and whether a save makes a
    // new rule (a new rule or a copy).
    property bool protectionWizardOpen: false
    property string protectionWizardUuid: ""
    property bool protectionWizardMakesNew: true
    property var protectionWizardValues: ({})

    function openProtectionWizard(uuid, makesNew, values) {
        protectionWizardUuid = uuid
        protectionWizardMakesNew = makesNew
        protectionWizardValues = values
        protectionWizardOpen = true
    }

    RuleEngineShellPageState {
        id: pageState
        language: L10n.language
        ruleViewModel: page.ruleViewModel
        userViewModel: page.userViewModel
        onCurrentTabChanged: dismissMenu()
        onMenuChanged: isMenuOpen ? addMenu.open() : addMenu.close()
        onPickCommonDirRequested: dirsState.pickAndAddDirectory()
        onCloudItemStored: dataType => {
            if (dataType === "condition_template")
                conditionState.loadTemplates()
            else if (dataType === "action_template")
                actionState.loadTemplates()
            else if (dataType === "file_type_group")
                fileTypesState.loadData()
            else if (dataType === "common_dir")
                dirsState.loadData()
            else if (dataType === "watchdog_user_rule")
                watchdogState.loadRules()
        }
        onCloudItemSelected: (dataType, values) => {
            page.cloudDrawerOverlay = ""
            if (dataType === "watchdog_user_rule")
                page.openProtectionWizard("", true, values)
        }
        onReservedEntryChosen: (tab, entryId) => {
            if (tab === 4 && entryId === "directCreate")
                page.openGroupEditor(-1)
            else if (entryId === "createFromCloud" || entryId === "manageCloudRules")
                page.openCloudDrawer(tab, entryId === "createFromCloud")
        }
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
    FileTypesViewState {
        id: fileTypesState
        language: L10n.language
        onEditRequested: index => page.openGroupEditor(index)
    }
    WatchdogViewState {
        id: watchdogState
        language: L10n.language
        userViewModel: page.userViewModel
        onOpenWizardRequested: (uuid, isCopy) => page.openProtectionWizard(uuid, isCopy, watchdogState.wizardValues(uuid))
        addRequested: pageState.protectionAddRequested
        onAddRequestHandled: pageState.clearProtectionAddRequest()
    }

    ColumnLayout {
        id: pageColumn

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
                            color: Theme.accentText
                        }
                    }
                    contentItem: RowLayout {
                        spacing: 6
                        Icon {
                            glyph: modelData.glyph
                            size: 16
                            color: current ? Theme.accentText : Theme.textPrimary
                        }
                        Text {
                            text: L10n.t(modelData.labelKey)
                            font.pixelSize: Theme.bodySize
                            font.weight: current ? Font.DemiBold : Font.Normal
                            color: current ? Theme.accentText : Theme.textPrimary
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

        // The notices of the lists take their own place under the tab strip; the dialog host
        // draws them here, above any drawer.
        Item {
            id: noticePlace

            objectName: "workspaceNoticePlace"
            Layout.fillWidth: true
            Layout.preferredHeight: dialogHost.noticesHeight
            visible: dialogHost.noticesHeight > 0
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
            FileTypesView {
                objectName: "fileTypesPlace"
                listState: fileTypesState
                canLoad: page.userViewModel !== null
            }
            WatchdogView {
                objectName: "watchdogPlace"
                listState: watchdogState
            }
        }

        CommonFooter {
            objectName: "workspaceFooter"
            Layout.fillWidth: true
            title: L10n.t(pageState.tabs[pageState.currentTab].labelKey)
            lines: pageState.tips(pageState.currentTab, L10n.language)
        }
    }

    Connections {
        target: pageState
        function onNotice(severity, title, content, key) { dialogHost.showNotice(severity, title, content, {}, [], key) }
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
                    if (pageState.ruleWizardFromCloud)
                        pageState.fillRuleWizardFromCloud(wizard)
                    else if (pageState.ruleWizardUuid.length === 0)
                        openNewRule()
                    else if (pageState.ruleWizardIsCopy)
                        openCopy(pageState.ruleWizardUuid)
                    else
                        openRule(pageState.ruleWizardUuid, pageState.ruleWizardStep)
                }
            }
        }
    }

    Component {
        id: protectionWizardComponent

        Loader {
            active: page.protectionWizardOpen
            sourceComponent: WatchdogWizardDrawer {
                values: page.protectionWizardValues
                onSaved: result => watchdogState.saveWizardResult(
                             page.protectionWizardMakesNew ? "" : page.protectionWizardUuid, result)
                onClosed: page.protectionWizardOpen = false
            }
        }
    }

    Component {
        id: groupEditorComponent

        Loader {
            active: page.groupEditorOpen
            sourceComponent: FileTypeGroupDrawer {
                readonly property var group: fileTypesState.getGroupData(page.groupEditorIndex)
                groupName: group.name || ""
                groupExtensions: group.extensions || []
                groupIndex: page.groupEditorIndex
                onSaved: (name, extensions, index) => fileTypesState.saveGroup(name, extensions, index)
                onClosed: page.groupEditorOpen = false
            }
        }
    }

    // A cloud drawer; each overlay place of a cloud drawer holds one, shown while it is the open one.
    Component {
        id: cloudDrawerComponent

        Loader {
            readonly property string overlay: parent ? parent.objectName.replace("Place", "") : ""
            active: overlay.length > 0 && page.cloudDrawerOverlay === overlay
            sourceComponent: CloudDrawer {
                dataType: page.cloudDrawerDataType
                selectMode: page.cloudDrawerSelectMode
                pageState: page.pageState
                onClosed: page.cloudDrawerOverlay = ""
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
        id: dialogHost

        anchors.fill: parent
        noticeTop: pageColumn.y + noticePlace.y
        states: [rulesView.listState, conditionState, actionState, dirsState, fileTypesState, watchdogState]
        onNoticeActionChosen: (uuid, step) => pageState.openRuleWizard(uuid, step, false)
    }

    WorkspaceAddMenu {
        id: addMenu

        entries: pageState.menuEntries
        onClosed: pageState.dismissMenu()
        onEntryChosen: entryId => pageState.chooseEntry(entryId)
    }

    // The template wizards: opened on a listed template, a new one or one chosen in a cloud drawer;
    // the page stores a save through the list and closes the wizard only once the store succeeded.
    Component {
        id: conditionWizardComponent

        Loader {
            active: pageState.conditionWizardOpen
            sourceComponent: ConditionTemplateWizardDrawer {
                id: conditionWizard
                Component.onCompleted: {
                    wizard.userViewModel = page.userViewModel
                    pageState.fillTemplateWizard(wizard, conditionState)
                }
                onClosed: pageState.closeTemplateWizards()
                Connections {
                    target: conditionWizard.wizard
                    function onIncomplete(title, intro, findings) { dialogHost.showNotice("warning", title, intro, {}, findings) }
                    function onSaveRequested() { conditionState.storeWizardRecord(conditionWizard.wizard) }
                }
                Connections {
                    target: conditionState
                    function onWizardRecordStored() { pageState.closeTemplateWizards() }
                }
            }
        }
    }

    Component {
        id: actionWizardComponent

        Loader {
            active: pageState.actionWizardOpen
            sourceComponent: ActionTemplateWizardDrawer {
                id: actionWizard
                Component.onCompleted: {
                    wizard.userViewModel = page.userViewModel
                    pageState.fillTemplateWizard(wizard, actionState)
                }
                onClosed: pageState.closeTemplateWizards()
                Connections {
                    target: actionWizard.wizard
                    function onIncomplete(title, intro, findings) { dialogHost.showNotice("warning", title, intro, {}, findings) }
                    function onSaveRequested() { actionState.storeWizardRecord(actionWizard.wizard) }
                }
                Connections {
                    target: actionState
                    function onWizardRecordStored() { pageState.closeTemplateWizards() }
                }
            }
        }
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
