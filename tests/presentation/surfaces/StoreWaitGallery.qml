import QtQuick
import Quillmarsh

// The screen of a start that waits for the database, alone in its window as the start shows it:
// nothing of a shell beneath it.
StoreWaitScreen {}
