import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The head of a sheet: a badge picture, a title, and a close button. Its top strip (all
// but the close button's corner) drags the window, whose system title bar is hidden.
Item {
    id: head

    property string title
    property string closeName: "sheetClose"
    property url badgePicture: "image://assets/images/maps_ugc.png"
    property color badgeColor: Theme.tintStrong

    signal closeTapped()

    implicitHeight: 64

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: 50
        height: 50
        DragHandler {
            target: null
            onActiveChanged: if (active && head.Window.window) head.Window.window.startSystemMove()
        }
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 16
        spacing: 10
        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: head.badgeColor
            Image {
                anchors.centerIn: parent
                source: head.badgePicture
                sourceSize.width: 24; sourceSize.height: 24
            }
        }
        ThemedText {
            objectName: "sheetTitle"
            Layout.fillWidth: true
            text: head.title
            textStyle: Theme.titleMedium
            elide: Text.ElideRight
        }
        AbstractButton {
            objectName: head.closeName
            text: "ปิด"
            implicitWidth: 32
            implicitHeight: 32
            onClicked: head.closeTapped()
            background: Rectangle { radius: 16; color: Theme.closeButton }
            contentItem: AppIcon { symbol: "close"; size: 18; color: Theme.info }
        }
    }
}
