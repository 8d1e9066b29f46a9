import QtQuick
import QtQuick.Layouts
import Ovu

// One loading facility box.
Rectangle {
    implicitHeight: 64
    radius: 8
    color: Theme.surfaceSubtle
    border.color: Theme.secondaryBackground
    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        ColumnLayout {
            Layout.fillWidth: true
            TextBoldPlaceholder { Layout.preferredWidth: 150 }
            TextPlaceholder { Layout.fillWidth: true }
        }
        Rectangle { implicitWidth: 24; implicitHeight: 24; radius: 4; color: Theme.shimmerBase }
    }
}
