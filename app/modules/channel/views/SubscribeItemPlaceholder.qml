import QtQuick
import QtQuick.Layouts
import Ovu

// One loading row of the directory: a circle, two bars, the button's place, three full-width bars.
Rectangle {
    implicitHeight: content.implicitHeight + 32
    radius: 16
    color: Theme.surfaceSubtle
    border.color: Theme.secondaryBackground

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        RowLayout {
            spacing: 12
            ShimmerAvatarWidget { size: 40 }
            ColumnLayout {
                spacing: 6
                TextBoldPlaceholder { Layout.preferredWidth: 150 }
                TextPlaceholder { Layout.preferredWidth: 150 }
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                implicitWidth: 90
                implicitHeight: 20
                radius: 10
                color: Theme.shimmerBase
            }
        }
        TextPlaceholder { Layout.fillWidth: true }
        TextPlaceholder { Layout.fillWidth: true }
        TextPlaceholder { Layout.fillWidth: true }
    }
}
