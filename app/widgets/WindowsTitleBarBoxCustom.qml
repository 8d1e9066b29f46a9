import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The window's own title bar: icon and title, drag to move, minimise, maximise or restore, close.
Rectangle {
    id: bar

    property string title: "OVU Notification Services"
    readonly property var hostWindow: Window.window

    objectName: "windowsTitleBar"
    height: 35
    color: Theme.primaryBackground

    DragHandler {
        target: null
        onActiveChanged: if (active && bar.hostWindow) bar.hostWindow.startSystemMove()
    }
    TapHandler {
        onDoubleTapped: maximizeButton.clicked()
    }

    RowLayout {
        anchors.left: parent.left
        anchors.right: buttons.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: 10
        spacing: 8

        Image {
            source: "image://assets/images/AppIcon.svg"
            sourceSize.width: 20; sourceSize.height: 20
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }
        Label {
            textFormat: Text.PlainText
            text: bar.title
            color: Theme.inkBody
            font.pixelSize: 13
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
    }

    // The window buttons, in a box 140 wide; the space below them also moves the window.
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 140

        component TitleButton: AbstractButton {
            id: button
            property string symbol
            property color hoverColor: Theme.titleBarHover
            width: 140 / 3
            height: 30
            hoverEnabled: true
            background: Rectangle { color: button.hovered ? button.hoverColor : "transparent" }
            contentItem: Item {
                AppIcon {
                    anchors.centerIn: parent
                    symbol: button.symbol
                    size: 16
                    color: button.hovered && button.hoverColor === Theme.titleBarClose ? Theme.info : Theme.titleBarIcon
                }
            }
        }
        TitleButton {
            objectName: "titleMinimize"
            text: "ย่อหน้าต่าง"
            symbol: "minimize"
            onClicked: if (bar.hostWindow) bar.hostWindow.showMinimized()
        }
        TitleButton {
            id: maximizeButton
            objectName: "titleMaximize"
            text: bar.hostWindow && bar.hostWindow.visibility === Window.Maximized ? "คืนขนาดหน้าต่าง" : "ขยายหน้าต่าง"
            symbol: bar.hostWindow && bar.hostWindow.visibility === Window.Maximized ? "filter_none" : "crop_square"
            onClicked: {
                if (!bar.hostWindow)
                    return
                if (bar.hostWindow.visibility === Window.Maximized)
                    bar.hostWindow.showNormal()
                else
                    bar.hostWindow.showMaximized()
            }
        }
        TitleButton {
            objectName: "titleClose"
            text: "ปิดหน้าต่าง"
            symbol: "close"
            hoverColor: Theme.titleBarClose
            onClicked: if (bar.hostWindow) bar.hostWindow.close()
        }
    }
}
