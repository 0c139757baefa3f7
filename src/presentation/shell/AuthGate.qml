import QtQuick
import Quillmarsh

// Chooses the loading screen, the main shell or the sign-in page from the user view model.
SignInGate {
    id: gate

    objectName: "authGate"
    user: Root.userViewModel

    Loader {
        anchors.fill: parent
        sourceComponent: gate.view === "shell" ? shell : gate.view === "login" ? login : loading
    }

    Component {
        id: loading

        LoadingScreen {}
    }

    Component {
        id: shell

        MainShell {}
    }

    Component {
        id: login

        Item {
            LoginPage {
                anchors.fill: parent
                user: Root.userViewModel
                onWechatRequested: wechat.active = true
            }

            Loader {
                id: wechat

                anchors.fill: parent
                active: false
                sourceComponent: WechatLoginPage {
                    user: Root.userViewModel
                    onBackRequested: wechat.active = false
                }
            }
        }
    }
}
