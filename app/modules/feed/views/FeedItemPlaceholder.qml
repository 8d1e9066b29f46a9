import QtQuick
import Ovu

// The skeleton of a notice card.
Column {
    spacing: 10
    Row {
        spacing: 12
        ShimmerAvatarWidget { size: 40 }
        Column {
            spacing: 6
            TextBoldPlaceholder { width: 150 }
            TextPlaceholder { width: 150 }
        }
    }
    Repeater {
        model: 4
        TextPlaceholder { width: parent.width }
    }
    ShimmerPlaceholder { width: parent.width; height: 180; radius: 8 }
    Item { width: 1; height: 18 }
}
