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

        LoginPage {
            user: Root.userViewModel
        }
    }
}
