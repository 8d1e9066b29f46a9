import QtQuick
import QtQuick.Controls
import Ovu

// The home screen after sign-in.
Page {
    id: view

    objectName: "homeView"
    background: Rectangle { color: Theme.desktopBG }

    HomeDesktopView {
        anchors.fill: parent
    }
}
