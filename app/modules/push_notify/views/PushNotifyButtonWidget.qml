import QtQuick
import QtQuick.Controls
import Ovu

// The feed's floating broadcast button: opens the compose sheet.
AbstractButton {
    id: button

    objectName: "pushNotifyButton"
    text: "สร้างการแจ้งเตือน"
    width: 56
    height: 56
    hoverEnabled: true
    onClicked: Sheets.openPushNotify()

    background: Rectangle {
        radius: 28
        color: button.hovered ? Theme.tertiaryTintHover : Theme.tertiaryTintStrong
        border.color: Theme.outline
        border.width: 1
    }
    contentItem: Item {
        Image {
            anchors.centerIn: parent
            source: "image://assets/images/megaphone.png"
            asynchronous: true
            sourceSize.width: 32; sourceSize.height: 32
        }
    }
}
