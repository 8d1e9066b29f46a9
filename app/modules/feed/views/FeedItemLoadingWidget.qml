import QtQuick

// Six notice skeletons while a page of notices is on its way.
Column {
    objectName: "feedLoading"
    spacing: 12
    Repeater {
        model: 6
        FeedItemPlaceholder { width: parent.width }
    }
}
