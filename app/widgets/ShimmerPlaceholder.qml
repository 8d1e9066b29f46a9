import QtQuick

// A loading placeholder: a white shape under a highlight pulsing from light grey to lighter grey.
Rectangle {
    id: shape

    color: "#E0E0E0"

    SequentialAnimation on color {
        loops: Animation.Infinite
        running: shape.visible
        ColorAnimation { from: "#E0E0E0"; to: "#F5F5F5"; duration: 700; easing.type: Easing.InOutQuad }
        ColorAnimation { from: "#F5F5F5"; to: "#E0E0E0"; duration: 700; easing.type: Easing.InOutQuad }
    }
}
