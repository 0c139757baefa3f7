import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Every control of the kit and the stock controls pages use, in the current theme.
GalleryRoot {
    id: root

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Text {
            text: L10n.t("appTitle")
            font.pixelSize: Theme.titleSize
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            text: L10n.t("appSlogan")
            font.pixelSize: Theme.captionSize
            color: Theme.captionColor
        }

        RowLayout {
            spacing: 12

            GradientFilledButton {
                objectName: "galleryFilled"
                text: L10n.t("confirm")
                handler: () => {}
            }
            GradientFilledButton {
                objectName: "galleryFilledDanger"
                text: L10n.t("delete")
                danger: true
                handler: () => {}
            }
            GradientFilledButton {
                objectName: "galleryOutlined"
                text: L10n.t("cancel")
                outlined: true
                handler: () => {}
            }
            GradientFilledButton {
                objectName: "galleryOutlinedDanger"
                text: L10n.t("delete")
                outlined: true
                danger: true
                handler: () => {}
            }
            GradientFilledButton {
                objectName: "galleryDisabled"
                text: L10n.t("ok")
            }
            GradientFilledButton {
                objectName: "galleryOutlinedDisabled"
                text: L10n.t("retry")
                outlined: true
            }
        }

        GridLayout {
            columns: 2
            columnSpacing: 12
            rowSpacing: 8

            Repeater {
                model: ["info", "success", "warning", "error"]

                InfoBar {
                    required property string modelData

                    Layout.preferredWidth: 520
                    objectName: "galleryInfoBar_" + modelData
                    severity: modelData
                    title: L10n.t("appTitle")
                    content: L10n.t("shareCopied")
                    duration: 0
                }
            }
        }

        RowLayout {
            spacing: 16

            ProgressRing {}
            ProgressRing { value: 0.6 }
            Repeater {
                model: ["home", "package", "sort", "history", "robot", "megaphone", "contact", "feedback",
                        "settings", "power", "minimize", "maximize", "close", "share", "help", "wechat",
                        "update", "interval", "calendar", "folder", "delete", "edit", "add", "refresh"]

                Icon {
                    required property string modelData
                    glyph: modelData
                    size: 20
                    color: Theme.textPrimary
                }
            }
        }

        RowLayout {
            spacing: 16

            Expander {
                objectName: "galleryExpander"
                Layout.preferredWidth: 400
                title: L10n.t("changelog")
                expanded: true

                Text {
                    width: parent.width
                    text: L10n.t("shareText", {siteUrl: "https://www.quillmarsh.invalid"})
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.bodySize
                    color: Theme.bodyColor
                }
            }
            SFixedColumn {
                fixedWidth: 160

                Rectangle {
                    width: 160
                    height: 80
                    radius: 4
                    color: Theme.cardBackground
                    border.color: Theme.cardBorder

                    Text {
                        anchors.centerIn: parent
                        text: L10n.t("operationCol")
                        color: Theme.textSecondary
                    }
                }
            }
            ColumnLayout {
                CheckBox { text: L10n.t("eventDriven"); checked: true }
                Switch { text: L10n.t("intervalMode"); checked: true }
                TextField { Layout.preferredWidth: 240; placeholderText: L10n.t("selectWatchFolder") }
                ComboBox { Layout.preferredWidth: 240; model: [L10n.t("actTypeMove"), L10n.t("actTypeCopy")] }
            }
        }

        CommonFooter {
            objectName: "galleryFooter"
            Layout.fillWidth: true
            title: L10n.t("tempStorage")
            lines: AppTips.account
        }

        Item { Layout.fillHeight: true }
    }
}
