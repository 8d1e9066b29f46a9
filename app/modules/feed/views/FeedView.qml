import QtQuick
import QtQuick.Controls
import Ovu

// The feed pane with the floating button that starts a broadcast.
Item {
    id: view

    objectName: "feedView"

    FeedDesktopWidget {
        anchors.fill: parent
    }

    // The broadcast button; its sheet arrives with the broadcast screens.
    AbstractButton {
        id: pushButton
        objectName: "pushNotifyButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: 56
        height: 56
        hoverEnabled: true
        background: Rectangle {
            radius: 28
            color: pushButton.hovered ? Theme.secondary : Theme.primary
        }
        contentItem: Item {
            Image {
                anchors.centerIn: parent
                source: "qrc:/assets/images/megaphone.png"
                sourceSize.width: 30; sourceSize.height: 30
            }
        }
    }
}
