import QtQuick

// A part built the first time it is wanted, then kept (wanted again or not).
//
// A part given as a file of its own (`source`, a whole address: Qt.resolvedUrl) is not even compiled
// before it is wanted, so a screen that starts without it shows sooner. It is compiled in the
// background a moment after the screen is built, and then built at once when wanted.
//
// Such a part's properties (its required ones too) are given as `follows`: each a function that
// reads the value the part follows. The part is built with their values and then follows them.
Loader {
    id: loader

    property bool wanted: false
    property var follows: null
    // Holds the part compiled ahead: the engine keeps a compiled file while something refers to it.
    property Component prefetched: null

    function build() {
        if (active)
            return
        if (loader.follows) {
            const first = {}
            for (const key in loader.follows)
                first[key] = loader.follows[key]()
            setSource(source, first)
        }
        active = true
    }

    active: false
    onWantedChanged: if (wanted) build()
    Component.onCompleted: if (wanted) build()
    onLoaded: {
        if (loader.follows)
            for (const key in loader.follows)
                item[key] = Qt.binding(loader.follows[key])
    }

    Timer {
        interval: 500
        // A relative address would be read here against this file, not the one that gave it.
        running: !loader.active && /^[a-z]+:/.test(String(loader.source))
        onTriggered: loader.prefetched = Qt.createComponent(loader.source, Component.Asynchronous)
    }
}
