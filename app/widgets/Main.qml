import QtQuick
import QtQuick.Controls
import Ovu

// The main window: the current route's screen in a stack that slides or fades between routes.
ApplicationWindow {
    id: window

    readonly property Router router: AppServices.router

    // The sizes the screens are laid out for at 100 %: the window keeps their room at every zoom.
    readonly property int baseMinimumWidth: 720
    readonly property int baseMinimumHeight: 560

    width: 1040
    height: 800
    minimumWidth: Math.round(baseMinimumWidth * UiZoom.factor)
    minimumHeight: Math.round(baseMinimumHeight * UiZoom.factor)
    visible: false
    color: Theme.backdrop
    title: "OVU Notification Services"

    // The Controls draw with the theme's colours in the dark; in the light they keep the style's own.
    palette.window: Theme.dark ? Theme.primaryBackground : undefined
    palette.windowText: Theme.dark ? Theme.primaryText : undefined
    palette.base: Theme.dark ? Theme.surfaceMuted : undefined
    palette.alternateBase: Theme.dark ? Theme.hover : undefined
    palette.text: Theme.dark ? Theme.primaryText : undefined
    palette.placeholderText: Theme.dark ? Theme.secondaryText : undefined
    palette.button: Theme.dark ? Theme.hover : undefined
    palette.buttonText: Theme.dark ? Theme.primaryText : undefined
    palette.highlight: Theme.dark ? Theme.secondaryFill : undefined
    palette.highlightedText: Theme.dark ? Theme.info : undefined
    palette.toolTipBase: Theme.dark ? Theme.hover : undefined
    palette.toolTipText: Theme.dark ? Theme.primaryText : undefined
    palette.link: Theme.dark ? Theme.link : undefined
    palette.light: Theme.dark ? Theme.secondaryBackground : undefined
    palette.midlight: Theme.dark ? Theme.menuLine : undefined
    palette.mid: Theme.dark ? Theme.alternate : undefined
    palette.dark: Theme.dark ? Theme.channelBackground : undefined

    // The whole interface at the user's zoom: laid out at the window's size divided by it, drawn
    // scaled up (text stays sharp: it is drawn from distance fields).
    Item {
        id: zoomed
        width: window.width / UiZoom.factor
        height: window.height / UiZoom.factor
        scale: UiZoom.factor
        transformOrigin: Item.TopLeft

        StackView {
            id: stack

            anchors.fill: parent

            function settleWhenIdle() {
                if (!stack.busy)
                    window.router.transitionFinished()
            }

            // Animations of the user-interface thread, not render-thread animators: the sign-in browser
            // brings a second scene graph whose timing takes the animators' driver away, and an animator
            // that never ends leaves the new screen transparent over a black window.
            replaceEnter: Transition {
                NumberAnimation {
                    property: "x"
                    from: window.router.transition === "slide" ? stack.width : 0
                    to: 0
                    duration: window.router.transitionDuration
                    easing.type: Easing.OutCubic
                }
                NumberAnimation {
                    property: "opacity"
                    from: window.router.transition === "fade" ? 0 : 1
                    to: 1
                    duration: window.router.transitionDuration
                }
            }
            replaceExit: Transition {
                PauseAnimation { duration: window.router.transitionDuration }
            }
            onBusyChanged: settleWhenIdle()

            Component.onCompleted: {
                window.router.attachView()
                stack.push(window.router.currentView, {}, StackView.Immediate)
            }

            Connections {
                target: window.router
                function onNavigated(route, replace) {
                    if (replace)
                        stack.replace(null, window.router.currentView)
                    else
                        stack.push(window.router.currentView)
                    stack.settleWhenIdle()
                }
            }
        }

        OverlayHost {}

        // The keyboard's place, in whichever screen, sheet or dialog it is.
        FocusRing {
            target: window.activeFocusItem
        }
    }

    // Menus and tips open on the window's overlay: at the same zoom.
    Binding { target: zoomed.Overlay.overlay; property: "transformOrigin"; value: Item.TopLeft }
    Binding { target: zoomed.Overlay.overlay; property: "scale"; value: UiZoom.factor }

    Shortcut {
        sequences: ["Ctrl+=", "Ctrl++"]
        context: Qt.ApplicationShortcut
        onActivated: UiZoom.zoomIn()
    }
    Shortcut {
        sequence: "Ctrl+-"
        context: Qt.ApplicationShortcut
        onActivated: UiZoom.zoomOut()
    }
    Shortcut {
        sequence: "Ctrl+0"
        context: Qt.ApplicationShortcut
        onActivated: UiZoom.reset()
    }
    // Each user's own zoom and appearance: read again when someone signs in or out.
    Connections {
        target: Controllers.signIn
        function onUserChanged() {
            UiZoom.reload()
            Appearance.reload()
        }
    }
    // Steps whose minimum window would not fit the screen are not offered.
    function offerZoomsForScreen() {
        UiZoom.setRoom(Screen.desktopAvailableWidth, Screen.desktopAvailableHeight,
                       baseMinimumWidth, baseMinimumHeight)
    }
    onScreenChanged: offerZoomsForScreen()
    Component.onCompleted: offerZoomsForScreen()

    // The window has no system frame (the screens draw the title bar): its edges resize it.
    component ResizeEdge: MouseArea {
        property int edges
        z: 1000
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onPressed: window.startSystemResize(edges) // qmllint disable unqualified
    }
    ResizeEdge {
        edges: Qt.LeftEdge
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: 4
        cursorShape: Qt.SizeHorCursor
    }
    ResizeEdge {
        edges: Qt.RightEdge
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        width: 4
        cursorShape: Qt.SizeHorCursor
    }
    ResizeEdge {
        edges: Qt.BottomEdge
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 4
        cursorShape: Qt.SizeVerCursor
    }
    ResizeEdge {
        edges: Qt.TopEdge
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 3
        cursorShape: Qt.SizeVerCursor
    }
    ResizeEdge {
        edges: Qt.RightEdge | Qt.BottomEdge
        anchors { right: parent.right; bottom: parent.bottom }
        width: 10
        height: 10
        cursorShape: Qt.SizeFDiagCursor
    }
    ResizeEdge {
        edges: Qt.LeftEdge | Qt.BottomEdge
        anchors { left: parent.left; bottom: parent.bottom }
        width: 10
        height: 10
        cursorShape: Qt.SizeBDiagCursor
    }
}
