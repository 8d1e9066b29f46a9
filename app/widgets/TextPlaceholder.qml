import QtQuick

// A placeholder line of text: the given width, 12 high (16 when bold), with 16 of space each side.
Item {
    property real barWidth: 120
    property bool bold: false

    implicitWidth: barWidth + 32
    implicitHeight: bold ? 16 : 12

    ShimmerPlaceholder {
        x: 16
        width: parent.barWidth
        height: parent.implicitHeight
        radius: 8
    }
}
