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
    Component.onCompleted: color = Theme.shimmerBase

    SequentialAnimation on color {
        loops: Animation.Infinite
        running: shape.seen
        ColorAnimation { from: Theme.shimmerBase; to: Theme.shimmerHighlight; duration: 700; easing.type: Easing.InOutQuad }
        ColorAnimation { from: Theme.shimmerHighlight; to: Theme.shimmerBase; duration: 700; easing.type: Easing.InOutQuad }
    }
}
