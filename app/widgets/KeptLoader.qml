import QtQuick

// A part built the first time it is wanted, then kept (wanted again or not).
//
// A part in a file of its own (`part`, given `partProperties`) is not even compiled before it is
// wanted, so a screen that starts without it shows sooner. It is compiled in the background a moment
// after the screen is built, and then built at once when wanted.
Loader {
    id: loader

    property bool wanted: false
    property string part
    property var partProperties: ({})
    // Holds the part compiled ahead: the engine keeps a compiled file while something refers to it.
    property Component prefetched: null

    function build() {
        if (loader.part !== "")
            loader.setSource(loader.part, loader.partProperties)
        loader.active = true
    }

    active: false
    onWantedChanged: if (wanted && !active) build()
    Component.onCompleted: if (wanted) build()

    Timer {
        interval: 500
        running: !loader.active && loader.part !== ""
        onTriggered: loader.prefetched = Qt.createComponent(loader.part, Component.Asynchronous)
    }
}
