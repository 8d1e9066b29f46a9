import QtQuick
import QtQuick.Controls
import Ovu

// A titled page for a screen whose content comes later.
Page {
    id: page

    property string heading

    objectName: "placeholder:" + heading
    background: Rectangle { color: Theme.primaryBackground }

    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: page.heading
        font.pixelSize: 24
        color: Theme.inkBody
    }
}
