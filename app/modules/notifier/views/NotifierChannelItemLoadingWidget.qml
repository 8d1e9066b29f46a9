import QtQuick

// Ten loading rows while a page of followed channels is on its way.
Column {
    objectName: "notifierLoading"
    spacing: 10
    Repeater {
        model: 10
        ChannelNotifierPlaceholder { width: parent.width }
    }
}
