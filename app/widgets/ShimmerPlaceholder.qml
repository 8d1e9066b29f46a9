import QtQuick
import Ovu

// A loading placeholder: a white shape under a highlight pulsing from light grey to lighter grey.
// It pulses only where someone can see it: not in a hidden or minimised window, nor behind a dialog's
// barrier, so a client waiting on a failed load uses no processor time.
Rectangle {
    id: shape

    readonly property bool seen: visible && !Overlays.dialogOpen && Window.visibility !== Window.Hidden
                                 && Window.visibility !== Window.Minimized

    // The first colour, set once: a binding would compete with the animation for the property.
    Component.onCompleted: color = "#E0E0E0"

    SequentialAnimation on color {
        loops: Animation.Infinite
        running: shape.seen
        ColorAnimation { from: "#E0E0E0"; to: "#F5F5F5"; duration: 700; easing.type: Easing.InOutQuad }
        ColorAnimation { from: "#F5F5F5"; to: "#E0E0E0"; duration: 700; easing.type: Easing.InOutQuad }
    }
}
