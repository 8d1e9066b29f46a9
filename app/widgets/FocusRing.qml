import QtQuick
import Ovu

// A ring around the item the keyboard moved the focus to (Tab, Shift+Tab): a control that shows
// its visual focus, or an item that takes the focus from the Tab key only. A press of the mouse
// draws no ring.
Rectangle {
    id: ring

    // Untyped: controls add visualFocus to what an Item has.
    property var target: null
    readonly property bool shown: target !== null
                                  && (target.visualFocus === true
                                      || (target.visualFocus === undefined && target.activeFocusOnTab
                                          && target.activeFocus && !(target instanceof TextInput)
                                          && !(target instanceof TextEdit)))

    objectName: "focusRing"
    parent: shown ? target : null
    visible: shown
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    z: 10000
    color: "transparent"
    radius: 8
    border.width: 2
    border.color: Theme.focusRing
}
