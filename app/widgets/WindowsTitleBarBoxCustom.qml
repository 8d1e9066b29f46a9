import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The window's own title bar: icon and title, drag to move, minimise, maximise or restore, close.
Rectangle {
    id: bar

    property string title: "OVU Notification Services"
    readonly property var hostWindow: Window.window

    objectName: "windowsTitleBar"
    height: 35
    color: "white"

    DragHandler {
        target: null
        onActiveChanged: if (active && bar.hostWindow) bar.hostWindow.startSystemMove()
    }
    TapHandler {
        onDoubleTapped: maximizeButton.clicked()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        spacing: 8

        Image {
            source: "qrc:/assets/images/AppIcon.svg"
            sourceSize: Qt.size(20, 20)
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }
        Label {
            text: bar.title
            color: "#1f2937"
            font.pixelSize: 13
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        component TitleButton: AbstractButton {
            id: button
            property string glyph
            property color hoverColor: "#e5e7eb"
            Layout.preferredWidth: 46
            Layout.fillHeight: true
            hoverEnabled: true
            background: Rectangle { color: button.hovered ? button.hoverColor : "transparent" }
            contentItem: Label {
                text: button.glyph
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: button.hovered && button.hoverColor == "#e81123" ? "white" : "#374151"
                font.pixelSize: 14
            }
        }
        TitleButton {
            objectName: "titleMinimize"
            glyph: "\u2013"
            onClicked: if (bar.hostWindow) bar.hostWindow.showMinimized()
        }
        TitleButton {
            id: maximizeButton
            objectName: "titleMaximize"
            glyph: bar.hostWindow && bar.hostWindow.visibility === Window.Maximized ? "\u2750" : "\u25a1"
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
            glyph: "\u2715"
            hoverColor: "#e81123"
            onClicked: if (bar.hostWindow) bar.hostWindow.close()
        }
    }
}
