import QtQuick
import QtQuick.Dialogs
import Quillmarsh

// The platform's folder and file pickers in one place. pick() opens the picker of the mode
// ("folder", "openFile", "openFiles", "saveFile"); the answer comes as picked(paths), a list
// of local paths, or as cancelled(). Tests give the answer themselves with answer(paths), or
// answer(null) for a cancel, while the picker is open.
Item {
    id: picker

    property string title
    property string mode: "folder"
    property var nameFilters: []
    property bool pending: false

    signal picked(var paths)
    signal cancelled

    function pick() {
        pending = true
        if (mode === "folder")
            folderDialog.open()
        else
            fileDialog.open()
    }

    function answer(paths) {
        if (!pending)
            return
        pending = false
        folderDialog.close()
        fileDialog.close()
        const chosen = (paths || []).filter(path => path.length > 0)
        if (chosen.length > 0)
            picked(chosen)
        else
            cancelled()
    }

    FolderDialog {
        id: folderDialog

        title: picker.title
        onAccepted: picker.answer([LocalPaths.pathOf(selectedFolder)])
        onRejected: picker.answer(null)
    }

    FileDialog {
        id: fileDialog

        title: picker.title
        nameFilters: picker.nameFilters
        fileMode: picker.mode === "openFiles" ? FileDialog.OpenFiles
                : picker.mode === "saveFile" ? FileDialog.SaveFile : FileDialog.OpenFile
        onAccepted: picker.answer(selectedFiles.map(url => LocalPaths.pathOf(url)))
        onRejected: picker.answer(null)
    }
}
