import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The settings page: colour mode, language and pane width of the interface preferences, launch
// at login, and the about card with the legal links and the 7-Zip notice.
Flickable {
    id: page

    objectName: "appSettingsPage"
    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    AppSettingsPageModel {
        id: model
        Component.onCompleted: readLaunchAtLogin()
    }

    component LinkText: Text {
        id: link

        property string address

        font.pixelSize: Theme.bodySize
        color: Theme.accentText
        font.underline: linkHover.hovered
        Accessible.role: Accessible.Link
        Accessible.name: text

        HoverHandler { id: linkHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: UrlOpener.open(link.address) }
    }

    ColumnLayout {
        id: column

        x: 24
        y: 24
        width: page.width - 48
        spacing: 28

        SettingsSection {
            title: L10n.t("appearanceSettings")
            Layout.fillWidth: true

            Text {
                text: L10n.t("colorMode")
                font.pixelSize: Theme.bodySize
                color: Theme.textSecondary
            }
            SettingsChoiceRow {
                objectName: "colorModeRow"
                current: ThemeManager.themeMode
                options: [
                    {text: L10n.t("followSystem"), value: "system", objectName: "themeSystem"},
                    {text: L10n.t("lightMode"), value: "light", objectName: "themeLight"},
                    {text: L10n.t("darkMode"), value: "dark", objectName: "themeDark"}
                ]
                onChosen: value => ThemeManager.themeMode = value
            }
            Text {
                text: L10n.t("languageSelection")
                font.pixelSize: Theme.bodySize
                color: Theme.textSecondary
            }
            SettingsChoiceRow {
                objectName: "languageRow"
                current: model.languageChoiceOf(ThemeManager.locale)
                options: [
                    {text: L10n.t("followSystem"), value: "system", objectName: "languageSystem"},
                    {text: L10n.t("simplifiedChinese"), value: "zh", objectName: "languageChinese"},
                    {text: "English", value: "en", objectName: "languageEnglish"}
                ]
                onChosen: value => ThemeManager.locale = model.localeTextOf(value)
            }
            Text {
                objectName: "englishNote"
                visible: model.languageChoiceOf(ThemeManager.locale) === "en"
                text: "My English is poor. Please read it literally."
                font.pixelSize: Theme.captionSize
                color: Theme.textSecondary
            }
        }

        SettingsSection {
            title: L10n.t("notificationSettings")
            Layout.fillWidth: true

            Text {
                text: L10n.t("notificationLevel")
                font.pixelSize: Theme.bodySize
                color: Theme.textSecondary
            }
            // No notification depends on the level yet: "all" stays chosen and nothing is stored.
            SettingsChoiceRow {
                objectName: "notificationRow"
                current: "all"
                options: [
                    {text: L10n.t("allOperations"), value: "all", objectName: "notifyAll"},
                    {text: L10n.t("errorsOnly"), value: "error", objectName: "notifyErrors"},
                    {text: L10n.t("neverNotify"), value: "none", objectName: "notifyNever"}
                ]
            }
        }

        SettingsSection {
            title: L10n.t("sidebarSettings")
            Layout.fillWidth: true

            RowLayout {
                spacing: 12

                Text {
                    text: L10n.t("sidebarWidth")
                    font.pixelSize: Theme.bodySize
                    color: Theme.textSecondary
                }
                Slider {
                    id: widthSlider

                    objectName: "paneWidthSlider"
                    Accessible.name: L10n.t("sidebarWidth")
                    Layout.preferredWidth: 320
                    from: 150
                    to: 240
                    value: ThemeManager.paneWidth
                    onMoved: ThemeManager.paneWidth = value
                    ToolTip.visible: pressed
                    ToolTip.text: Math.floor(value)
                }
            }
            Text {
                objectName: "currentWidthText"
                text: L10n.t("currentWidth", {width: Math.floor(ThemeManager.paneWidth)})
                font.pixelSize: Theme.captionSize
                color: Theme.textSecondary
            }
        }

        SettingsSection {
            title: L10n.t("systemSettings")
            Layout.fillWidth: true

            Switch {
                objectName: "autoStartSwitch"
                Accessible.name: L10n.t("autoStart")
                text: L10n.t("autoStart")
                checked: model.launchAtLogin
                onToggled: model.setLaunchAtLogin(checked)
            }
            Text {
                Layout.fillWidth: true
                text: L10n.t("autoStartDesc")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.captionSize
                color: Theme.textSecondary
            }
        }

        SettingsSection {
            title: L10n.t("aboutTitle")
            Layout.fillWidth: true

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: about.implicitHeight + 32
                radius: 6
                color: Theme.cardBackground
                border.color: Theme.cardBorder

                ColumnLayout {
                    id: about

                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8

                    Text {
                        text: "Quillmarsh"
                        font.pixelSize: Theme.subtitleSize
                        font.bold: true
                        color: Theme.textPrimary
                    }
                    TextEdit {
                        objectName: "versionText"
                        text: model.versionText
                        readOnly: true
                        selectByMouse: true
                        font.pixelSize: Theme.bodySize
                        color: Theme.textSecondary
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
                    LinkText {
                        objectName: "userAgreementLink"
                        text: L10n.t("userAgreement")
                        address: LegalLinks.url("service", L10n.language)
                    }
                    LinkText {
                        objectName: "privacyPolicyLink"
                        text: L10n.t("privacyPolicy")
                        address: LegalLinks.url("privacy", L10n.language)
                    }
                    LinkText {
                        objectName: "siteLink"
                        text: model.siteHost
                        address: model.siteUrl
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
                    Text {
                        text: L10n.t("thirdPartyLicense")
                        font.pixelSize: Theme.bodySize
                        font.bold: true
                        color: Theme.textPrimary
                    }
                    TextEdit {
                        objectName: "sevenZipNotice"
                        Layout.fillWidth: true
                        text: L10n.t("sevenZipNotice", {copyright: model.sevenZipCopyright,
                                                        site: model.sevenZipSite})
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: Theme.captionSize
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }
}
