import QtQuick

// Five loading rows while a page of the directory is on its way.
Column {
    objectName: "directoryLoading"
    spacing: 12
    Repeater {
        model: 5
        SubscribeItemPlaceholder { width: parent.width }
    }
}
