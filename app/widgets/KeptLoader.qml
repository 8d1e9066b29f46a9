import QtQuick

// A part built the first time it is wanted, then kept (wanted again or not).
//
// A part given as a file of its own (`source`, a whole address: Qt.resolvedUrl) is not even compiled
// before it is wanted, so a screen that starts without it shows sooner. It is compiled in the
// background a moment after the screen is built, and then built at once when wanted.
Loader {
    id: loader

    property bool wanted: false
    // Holds the part compiled ahead: the engine keeps a compiled file while something refers to it.
    property Component prefetched: null

    active: false
    onWantedChanged: if (wanted) active = true
    Component.onCompleted: if (wanted) active = true

    Timer {
        interval: 500
        // A relative address would be read here against this file, not the one that gave it.
        running: !loader.active && /^[a-z]+:/.test(String(loader.source))
        onTriggered: loader.prefetched = Qt.createComponent(loader.source, Component.Asynchronous)
    }
}
