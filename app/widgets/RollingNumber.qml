import QtQuick
import Ovu

// A whole number that rolls to its new value over 300 ms.
ThemedText {
    id: rolling

    property int value: 0
    property string prefix
    property string suffix
    property real shown: value
    // The whole number on show: the text is built again only when it changes, not on every step
    // of the roll.
    readonly property int whole: Math.round(shown)
    /// Off while a list row is reused for another entry: its number is set, not rolled.
    property bool rolls: true

    Behavior on shown { enabled: rolling.rolls; NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
    text: prefix + whole + suffix
}
