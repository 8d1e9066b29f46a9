import QtQuick
import QtQuick.Controls
import Ovu

// A notice's picture over the whole window: the window's title bar, the picture to zoom (wheel,
// pinch, double tap) and pan, and a close button.
Popup {
    id: preview

    property url source

    objectName: "feedImagePreview"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    onOpened: { zoom.scale = 1; flick.contentX = 0; flick.contentY = 0 }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 } }

    background: Rectangle { color: Theme.previewBackdrop }

    WindowsTitleBarBoxCustom {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        z: 2
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: titleBar.height
        clip: true
        contentWidth: Math.max(width, picture.width * zoom.scale)
        contentHeight: Math.max(height, picture.height * zoom.scale)

        Item {
            id: zoom
            property real scale: 1
            width: flick.contentWidth
            height: flick.contentHeight
            Image {
                id: picture
                objectName: "previewPicture"
                anchors.centerIn: parent
                width: flick.width
                height: flick.height
                scale: zoom.scale
                source: preview.source
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
        }
        WheelHandler {
            onWheel: (event) => {
                zoom.scale = Math.max(1, Math.min(5, zoom.scale * (event.angleDelta.y > 0 ? 1.15 : 1 / 1.15)))
            }
        }
        PinchHandler {
            target: null
            onActiveScaleChanged: zoom.scale = Math.max(1, Math.min(5, activeScale))
        }
        TapHandler {
            onDoubleTapped: zoom.scale = zoom.scale > 1 ? 1 : 2.5
        }
    }

    AbstractButton {
        objectName: "previewClose"
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.margins: 16
        width: 44
        height: 44
        onClicked: preview.close()
        background: Rectangle { radius: 22; color: Theme.scrimLight }
        contentItem: Item {
            AppIcon { anchors.centerIn: parent; symbol: "close"; size: 24; color: Theme.info }
        }
    }
}
