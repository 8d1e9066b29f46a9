import QtQuick

// Three loading facility boxes while the facilities are on their way.
Column {
    objectName: "hospcodeLoading"
    spacing: 8
    Repeater {
        model: 3
        HospcodeItemPlaceholder { width: parent.width }
    }
}
