import QtQuick
import QtQuick.Layouts
import Ovu

// One loading user row.
Item {
    implicitHeight: 88
    RowLayout {
        anchors.fill: parent
        spacing: 12
        ShimmerAvatarWidget { size: 64 }
        ColumnLayout {
            Layout.fillWidth: true
            TextBoldPlaceholder { Layout.preferredWidth: 120 }
            TextPlaceholder { Layout.preferredWidth: 150 }
        }
    }
}
