import QtQuick
import Quillmarsh

// The platform's folder and file pickers in one place. pick() opens the picker of the mode:
// "folder" (one folder, opening at startFolder when that folder exists, else at the home
// folder) or "openFiles" (several existing files of the nameFilters, opening at the home
// folder). The answer comes as picked(paths), a list of local paths, or as cancelled(). Tests
// give the answer themselves with answer(paths), or answer(null) for a cancel, while the
// picker is open.
Item {
    id: picker

    property string title
    property string mode: "folder"
    property var nameFilters: []
    property string startFolder
    property bool pending: false

    signal picked(var paths)
    signal cancelled

    function pick() {
        pending = true
        if (mode === "folder")
            folderChooser.open(title, startFolder, picker)
        else
            filesChooser.open(title, nameFilters, picker)
    }

    // Settles first: closing a dialog reports a cancel, which then finds nothing pending.
    function answer(paths) {
        settle(paths)
        folderChooser.close()
        filesChooser.close()
    }

    function settle(paths) {
        if (!pending)
            return
        pending = false
        const chosen = (paths || []).filter(path => path.length > 0)
        if (chosen.length > 0)
            picked(chosen)
        else
            cancelled()
    }

    FolderChooser {
        id: folderChooser

        onChosen: folder => picker.settle([folder])
        onDismissed: picker.settle(null)
    }

    FilesChooser {
        id: filesChooser

        onChosen: files => picker.settle(files)
        onDismissed: picker.settle(null)
    }
}
