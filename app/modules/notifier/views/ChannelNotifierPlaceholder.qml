import QtQuick
import QtQuick.Layouts
import Ovu

// One loading row: a pale card with a circle and three text bars.
Rectangle {
    implicitHeight: 84
    radius: 12
    color: Theme.surfaceSubtle

    RowLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        ShimmerAvatarWidget { size: 52 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            TextBoldPlaceholder { Layout.preferredWidth: 150 }
            TextPlaceholder { Layout.fillWidth: true }
            TextPlaceholder { Layout.fillWidth: true }
        }
    }
}
