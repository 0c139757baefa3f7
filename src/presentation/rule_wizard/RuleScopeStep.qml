import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Step 0 of the rule wizard: the source folders (quick-add buttons, the table with its add row,
// drops from the file manager) and, always visible below, how the rule starts.
Item {
    id: root
    objectName: "scopeStepRoot"

    required property RuleScopeStepState step
    // The subfolder column is as wide as its header in the language shown.
    readonly property real subfolderColumnWidth: Math.max(110, subfolderHeader.implicitWidth + 12)
    // Accent texts stay readable on the dark ground.
    readonly property color accentText: Theme.accentText

    component Chip: AbstractButton {
        id: chip
        property bool selected: false
        property string glyph: ""
        // A quick-add folder's own icon (a short emoji text) before the label.
        property string emoji: ""
        // A check mark after the label: the folder is listed already.
        property bool marked: false
        padding: 8
        leftPadding: 12
        rightPadding: 12
        Accessible.name: text
        Accessible.role: Accessible.Button
        HoverHandler { cursorShape: chip.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }
        background: Rectangle {
            radius: 6
            color: chip.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15) : Theme.subtleFill
            border.color: chip.selected ? Theme.accentText : Theme.divider
        }
        contentItem: RowLayout {
            spacing: 6
            Icon { visible: chip.glyph.length > 0; glyph: chip.glyph; color: chip.selected ? Theme.accentText : Theme.textSecondary }
            Text { visible: chip.emoji.length > 0; text: chip.emoji; font.pixelSize: Theme.bodySize; opacity: chip.enabled ? 1 : 0.5 }
            Text {
                text: chip.text
                font.pixelSize: Theme.bodySize
                color: !chip.enabled ? Theme.textDisabled : chip.selected ? Theme.accentText : Theme.textPrimary
            }
            Icon { visible: chip.marked; glyph: "check"; color: Theme.success }
        }
    }

    component Stepper: RowLayout {
        id: stepper
        property RuleScopeStepState scope: null
        property string name
        property int value
        property int minimum
        property int maximum
        property int stepSize: 1
        signal moved(int value)
        spacing: 4
        ToolButton {
            objectName: stepper.name + "Minus"
            implicitWidth: 28
            implicitHeight: 28
            Accessible.name: stepper.name + " -"
            enabled: stepper.minimum < stepper.value
            contentItem: Text { text: "−"; color: parent.enabled ? Theme.textPrimary : Theme.textDisabled; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            onClicked: stepper.moved(stepper.scope.stepped(stepper.value, stepper.minimum, stepper.maximum, stepper.stepSize, false))
        }
        Text {
            objectName: stepper.name + "Value"
            Layout.minimumWidth: 28
            horizontalAlignment: Text.AlignHCenter
            text: stepper.value < 10 && stepper.name.indexOf("Minute") >= 0 ? "0" + stepper.value : String(stepper.value)
            font.pixelSize: Theme.bodySize
            color: Theme.textPrimary
        }
        ToolButton {
            objectName: stepper.name + "Plus"
            implicitWidth: 28
            implicitHeight: 28
            Accessible.name: stepper.name + " +"
            enabled: stepper.value < stepper.maximum
            contentItem: Text { text: "+"; color: parent.enabled ? Theme.textPrimary : Theme.textDisabled; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            onClicked: stepper.moved(stepper.scope.stepped(stepper.value, stepper.minimum, stepper.maximum, stepper.stepSize, true))
        }
    }

    component Caption: Text {
        font.pixelSize: Theme.bodySize
        color: Theme.textPrimary
    }

    // The file manager's text/uri-list of a drop.
    function dropUrls(urls) {
        step.handleDroppedFiles(urls.map(url => url.toString()))
    }

    Component.onCompleted: step.initCommonDirectories()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ScrollView {
                id: folderArea
                anchors.fill: parent
                contentWidth: availableWidth
                clip: true

                ColumnLayout {
                    width: folderArea.availableWidth
                    spacing: 10

                    Flow {
                        Layout.fillWidth: true
                        spacing: 8

                        Repeater {
                            model: root.step.quickAddEntries

                            Loader {
                                required property var modelData
                                sourceComponent: modelData.path === undefined ? separator : quickButton
                                Component {
                                    id: separator
                                    Rectangle { width: 1; height: 28; color: Theme.divider }
                                }
                                Component {
                                    id: quickButton
                                    // The tooltip hangs on a holder: a disabled button reports no hover,
                                    // and a missing folder's button tells why it is held back.
                                    Item {
                                        readonly property var facts: root.step.folders, root.step.quickAddState(modelData.path)
                                        objectName: "quickAddHolder_" + modelData.label
                                        implicitWidth: quickChip.implicitWidth
                                        implicitHeight: quickChip.implicitHeight
                                        ToolTip.visible: quickHover.hovered
                                        ToolTip.text: facts.exists ? modelData.path : L10n.t("dirNotExist")
                                        HoverHandler { id: quickHover }
                                        Chip {
                                            id: quickChip
                                            anchors.fill: parent
                                            objectName: "quickAdd_" + modelData.label
                                            emoji: modelData.icon
                                            marked: parent.facts.listed
                                            text: L10n.t(modelData.label)
                                            enabled: parent.facts.enabled
                                            onClicked: root.step.addCommonDirectory(modelData.path)
                                        }
                                    }
                                }
                            }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Text { Layout.fillWidth: true; text: L10n.t("organizeFolder"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
                        Text { id: subfolderHeader; objectName: "scopeHeaderSubfolders"; Layout.preferredWidth: root.subfolderColumnWidth; text: L10n.t("includeSubfolders"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
                        Text { objectName: "scopeHeaderActions"; Layout.preferredWidth: 60; text: L10n.t("operationCol"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: folderColumn.implicitHeight
                        radius: 6
                        color: Theme.cardBackground
                        border.color: Theme.cardBorder

                        ColumnLayout {
                            id: folderColumn
                            width: parent.width
                            spacing: 0

                            ColumnLayout {
                                visible: root.step.folders.length === 0
                                Layout.fillWidth: true
                                Layout.margins: 16
                                Icon { Layout.alignment: Qt.AlignHCenter; glyph: "folderOpen"; size: 32; color: Theme.textSecondary }
                                Text {
                                    Layout.fillWidth: true
                                    horizontalAlignment: Text.AlignHCenter
                                    wrapMode: Text.Wrap
                                    text: L10n.t("addFolderHint")
                                    color: Theme.textSecondary
                                    font.pixelSize: Theme.bodySize
                                }
                            }

                            Repeater {
                                model: root.step.folders

                                RowLayout {
                                    required property var modelData
                                    required property int index
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 12
                                    Layout.rightMargin: 12
                                    Layout.topMargin: 4
                                    Layout.bottomMargin: 4

                                    Text {
                                        Layout.fillWidth: true
                                        text: root.step.truncatePath(modelData.path)
                                        elide: Text.ElideMiddle
                                        color: Theme.textPrimary
                                        font.pixelSize: Theme.bodySize
                                        ToolTip.visible: pathHover.hovered
                                        ToolTip.text: modelData.path
                                        HoverHandler { id: pathHover }
                                    }
                                    Switch {
                                        objectName: "folderSubfolders" + index
                                        Layout.preferredWidth: root.subfolderColumnWidth
                                        Accessible.name: L10n.t("includeSubfolders")
                                        checked: root.step.includesSubfolders(modelData)
                                        onToggled: root.step.setIncludeSubfolders(index, checked)
                                    }
                                    ToolButton {
                                        objectName: "folderDelete" + index
                                        Layout.preferredWidth: 60
                                        Accessible.name: L10n.t("delete")
                                        contentItem: Icon { glyph: "delete"; color: Theme.danger }
                                        onClicked: root.step.removeFolder(index)
                                    }
                                }
                            }

                            Rectangle {
                                objectName: "addFolderRow"
                                Layout.fillWidth: true
                                implicitHeight: 40
                                color: addHover.hovered ? Theme.subtleFill : "transparent"
                                radius: 6
                                Accessible.role: Accessible.Button
                                Accessible.name: L10n.t("addFolder")
                                HoverHandler { id: addHover; cursorShape: Qt.PointingHandCursor }
                                TapHandler { onTapped: picker.pick() }
                                RowLayout {
                                    anchors.centerIn: parent
                                    Icon { glyph: "add"; color: root.accentText }
                                    Text { text: L10n.t("addFolder"); color: root.accentText; font.pixelSize: Theme.bodySize }
                                }
                            }
                        }
                    }
                }
            }

            DropArea {
                objectName: "folderDropArea"
                anchors.fill: parent
                keys: ["text/uri-list"]
                onEntered: root.step.dragging = true
                onExited: root.step.dragging = false
                onDropped: drop => root.dropUrls(drop.urls)
            }

            Rectangle {
                anchors.fill: parent
                visible: root.step.dragging
                radius: 8
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                border.color: Theme.accentText
                border.width: 2
                ColumnLayout {
                    anchors.centerIn: parent
                    Icon { Layout.alignment: Qt.AlignHCenter; glyph: "folder"; size: 40; color: root.accentText }
                    Text { text: L10n.t("dropToAddFolder"); color: root.accentText; font.pixelSize: Theme.bodyLargeSize }
                }
            }
        }

        InfoBar {
            id: notice
            objectName: "scopeNotice"
            Layout.fillWidth: true
            visible: false
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

        RowLayout {
            spacing: 8
            Caption { text: L10n.t("triggerMode"); font.weight: Font.DemiBold }
            Repeater {
                model: [["event", "eventDriven", "eventDrivenDesc"], ["interval", "intervalMode", "intervalModeDesc"],
                        ["calendar", "calendarMode", "scheduledTriggerDesc"]]
                Chip {
                    required property var modelData
                    objectName: "mode_" + modelData[0]
                    glyph: modelData[0]
                    text: L10n.t(modelData[1])
                    selected: root.step.triggerMode === modelData[0]
                    ToolTip.visible: hovered
                    ToolTip.text: L10n.t(modelData[2])
                    onClicked: root.step.chooseMode(modelData[0])
                }
            }
        }

        // Event panel.
        ColumnLayout {
            visible: root.step.triggerMode === "event"
            spacing: 8
            RowLayout {
                spacing: 8
                Caption { text: L10n.t("whenLabel") }
                Repeater {
                    model: [["Create", "newFileEnter"], ["Modify", "fileModified"]]
                    Chip {
                        required property var modelData
                        objectName: "trigger_" + modelData[0]
                        selected: root.step.triggers.indexOf(modelData[0]) >= 0
                        text: (selected ? "☑ " : "☐ ") + L10n.t(modelData[1])
                        onClicked: root.step.pressTrigger(modelData[0])
                    }
                }
            }
            RowLayout {
                spacing: 8
                Caption { text: L10n.t("waitLabel") }
                Stepper {
                    scope: root.step
                    name: "wait"
                    value: root.step.debounce
                    minimum: 1
                    maximum: 10
                    onMoved: value => root.step.setWait(value)
                }
                Caption { text: L10n.t("secondsThenTrigger") }
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: L10n.t("debounceHint")
                color: Theme.textSecondary
                font.pixelSize: Theme.captionSize
            }
        }

        // Interval panel.
        ColumnLayout {
            visible: root.step.triggerMode === "interval"
            spacing: 8
            RowLayout {
                spacing: 8
                Caption { text: L10n.t("everyPrefix") }
                Stepper {
                    scope: root.step
                    name: "interval"
                    value: root.step.intervalView.value
                    minimum: root.step.intervalView.minimum
                    maximum: root.step.intervalView.maximum
                    stepSize: root.step.intervalView.step
                    onMoved: value => root.step.setIntervalValue(value)
                }
                Chip {
                    objectName: "unitMinutes"
                    text: L10n.t("minutesUnit")
                    selected: !root.step.intervalView.hours
                    onClicked: root.step.chooseIntervalUnit(false)
                }
                Chip {
                    objectName: "unitHours"
                    text: L10n.t("hoursUnit")
                    selected: root.step.intervalView.hours
                    onClicked: root.step.chooseIntervalUnit(true)
                }
                NextRun { scope: root.step }
            }
            ScheduleHint {}
        }

        // Calendar panel.
        ColumnLayout {
            visible: root.step.triggerMode !== "event" && root.step.triggerMode !== "interval"
            spacing: 8
            RowLayout {
                spacing: 8
                Caption { text: L10n.t("everyPrefix") }
                // The scheduler repeats only a daily calendar every n days.
                Stepper {
                    scope: root.step
                    name: "every"
                    visible: root.step.calendarView.period === "daily"
                    value: root.step.calendarView.every
                    minimum: 1
                    maximum: 30
                    onMoved: value => root.step.setEvery(value)
                }
                Repeater {
                    model: [["daily", "daysUnit"], ["weekly", "weeksUnit"], ["monthly", "monthsUnit"]]
                    Chip {
                        required property var modelData
                        objectName: "period_" + modelData[0]
                        text: L10n.t(modelData[1])
                        selected: root.step.calendarView.period === modelData[0]
                        onClicked: root.step.choosePeriod(modelData[0])
                    }
                }
            }
            RowLayout {
                visible: root.step.calendarView.period === "weekly"
                spacing: 6
                Repeater {
                    model: ["weekdayMon", "weekdayTue", "weekdayWed", "weekdayThu", "weekdayFri", "weekdaySat", "weekdaySun"]
                    Chip {
                        required property var modelData
                        required property int index
                        objectName: "weekday" + (index + 1)
                        text: L10n.t(modelData)
                        selected: root.step.calendarView.weekdays.indexOf(index + 1) >= 0
                        onClicked: root.step.toggleWeekday(index + 1)
                    }
                }
            }
            RowLayout {
                visible: root.step.calendarView.period === "monthly"
                spacing: 8
                Caption { text: L10n.t("monthDayLabel") }
                Stepper {
                    scope: root.step
                    name: "monthDay"
                    value: root.step.calendarView.monthDay
                    minimum: 1
                    maximum: 31
                    onMoved: value => root.step.setMonthDay(value)
                }
                Caption { text: L10n.t("daysUnit") }
            }
            RowLayout {
                spacing: 8
                Caption { text: L10n.t("timeLabel") }
                Stepper {
                    scope: root.step
                    name: "hour"
                    value: root.step.calendarView.hour
                    minimum: 0
                    maximum: 23
                    onMoved: value => root.step.setTime(value, root.step.calendarView.minute)
                }
                Caption { text: ":" }
                Stepper {
                    scope: root.step
                    name: "timeMinute"
                    value: root.step.calendarView.minute
                    minimum: 0
                    maximum: 55
                    stepSize: 5
                    onMoved: value => root.step.setTime(root.step.calendarView.hour, value)
                }
                NextRun { scope: root.step }
            }
            ScheduleHint {}
        }
    }

    component NextRun: Text {
        property RuleScopeStepState scope: null
        readonly property string when: scope ? (scope.scheduleConfig, scope.triggerMode, scope.nextTriggerText()) : ""
        objectName: "nextTrigger"
        text: when.length > 0 ? L10n.t("nextTriggerAt", {time: when}) : L10n.t("nextTriggerNotSet")
        color: when.length > 0 ? Theme.accentText : Theme.textSecondary
        font.pixelSize: Theme.bodySize
    }

    component ScheduleHint: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: L10n.t("scheduleHint")
        color: Theme.textSecondary
        font.pixelSize: Theme.captionSize
    }

    PathPicker {
        id: picker
        objectName: "scopeFolderPicker"
        title: L10n.t("selectWatchFolder")
        mode: "folder"
        onPicked: paths => root.step.handleCustomAdd(paths[0])
    }

    Connections {
        target: root.step
        function onNotice(titleKey, contentKey, args, severity) {
            const values = {}
            for (const key in args)
                values[key] = String(args[key])
            notice.title = L10n.t(titleKey)
            notice.show(L10n.t(contentKey, values), severity)
        }
    }
}
