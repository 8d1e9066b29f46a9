import QtQuick
import QtQuick.Controls
import Ovu

// Draws the overlays that C++ opens through Overlays: dialogs stacked newest on top, snackbars at
// the top of the window.
Item {
    id: host

    anchors.fill: parent
    z: 1000

    Repeater {
        model: Overlays

        delegate: Item {
            id: entry

            required property int overlayId
            required property string kind
            required property url source
            required property var properties
            required property int index

            anchors.fill: parent
            z: index

            Loader {
                id: dialogLoader
                anchors.fill: parent
                active: entry.kind === "dialog"
                source: entry.source
                onLoaded: {
                    for (const key in entry.properties)
                        item[key] = entry.properties[key]
                    item.done.connect(result => Overlays.close(entry.overlayId, result))
                    item.parent = Overlay.overlay
                    item.open()
                }
            }

            Snackbar {
                // Above every dialog and its barrier: a snackbar is never dimmed.
                parent: Overlay.overlay
                z: 100000 + entry.index
                visible: entry.kind === "snackbar"
                title: entry.kind === "snackbar" ? entry.properties.title : ""
                message: entry.kind === "snackbar" ? entry.properties.message : ""
                background: entry.kind === "snackbar" ? entry.properties.background : "transparent"
                textColor: entry.kind === "snackbar" ? entry.properties.textColor : Theme.info
                icon: entry.kind === "snackbar" ? entry.properties.icon : ""
                onDismissed: Overlays.close(entry.overlayId)
            }
        }
    }
}
