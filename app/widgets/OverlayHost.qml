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

            // A sheet: the view in a rounded card over the darkened window. Its view may say that a
            // request of it is on its way (busy: the sheet stays until the answer) or that it holds
            // input that closing would lose (hasUnsavedInput: Escape, a click outside and the cross
            // ask first).
            Popup {
                id: sheet
                readonly property var view: sheetLoader.item
                readonly property bool busy: view !== null && view.busy === true
                readonly property bool guarded: view !== null && view.hasUnsavedInput === true
                property bool discarding: false

                // Closing would lose the input: the sheet stays and asks; discard closes it.
                function askToDiscard() {
                    if (discardLoader.active)
                        return
                    discardLoader.active = true
                }
                function leave(result) {
                    if (busy && !result)
                        return
                    if (guarded && !discarding && !result) {
                        askToDiscard()
                        return
                    }
                    discarding = true
                    Overlays.close(entry.overlayId, result)
                }

                parent: Overlay.overlay
                modal: true
                dim: true
                padding: 0
                // The sheet takes the keyboard: Escape closes it.
                focus: true
                closePolicy: busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
                anchors.centerIn: parent
                width: Math.min(parent ? parent.width - 32 : 556,
                                entry.kind !== "sheet" ? 556
                                : entry.properties.fullWidth ? Number.MAX_VALUE
                                : entry.properties.sheetWidth ? entry.properties.sheetWidth : 556)
                height: (parent ? parent.height : 600)
                        * (entry.kind === "sheet" && entry.properties.heightFactor ? entry.properties.heightFactor : 0.9)
                Overlay.modal: Rectangle { color: Theme.scrim }
                background: Rectangle { radius: 24; color: Theme.primaryBackground }
                contentItem: Loader {
                    id: sheetLoader
                    active: entry.kind === "sheet"
                    source: entry.kind === "sheet" ? entry.source : ""
                    onLoaded: {
                        for (const key in entry.properties)
                            if (key !== "sheetWidth" && key !== "heightFactor" && key !== "fullWidth")
                                item[key] = entry.properties[key]
                        item.done.connect(result => sheet.leave(result))
                    }
                }
                onClosed: {
                    if (entry.kind !== "sheet")
                        return
                    if (guarded && !discarding) {
                        // Escape or a click outside: the input stays on screen while the user decides.
                        open()
                        askToDiscard()
                        return
                    }
                    Overlays.close(entry.overlayId)
                }
                Component.onCompleted: if (entry.kind === "sheet") open()
            }

            // The question before typed input is thrown away: compiled only when first asked.
            Loader {
                id: discardLoader
                active: false
                source: Qt.resolvedUrl("dialogs/DiscardInputWidget.qml")
                onLoaded: {
                    item.parent = Overlay.overlay
                    item.done.connect(result => {
                        // Unloaded after this handler: the dialog is not destroyed inside its own signal.
                        Qt.callLater(() => { discardLoader.active = false })
                        if (result === true) {
                            sheet.discarding = true
                            Overlays.close(entry.overlayId)
                        }
                    })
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
                borderColor: entry.kind === "snackbar" && entry.properties.border ? entry.properties.border : "transparent"
                tappable: entry.kind === "snackbar" && entry.properties.tappable === true
                onDismissed: Overlays.close(entry.overlayId)
                onTapped: Overlays.tapSnackbar(entry.overlayId)
            }
        }
    }
}
