import QtQuick
import Ovu

// The inbox without alerts: a picture, a title and a grey line.
Column {
    objectName: "alertEmpty"
    spacing: 8

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        source: "image://assets/images/message-sent-81_1.png"
        sourceSize.height: 220
        height: 220
        fillMode: Image.PreserveAspectFit
    }
    ThemedText {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "ไม่พบการแจ้งเตือน"
        textStyle: Theme.titleMedium
    }
    ThemedText {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "ยังไม่มีการแจ้งเตือน ณ เวลานี้"
        color: Theme.secondaryText
    }
}
