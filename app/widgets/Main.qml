import QtQuick
import QtQuick.Controls
import Ovu

// The main window: the current route's screen in a stack that slides or fades between routes.
ApplicationWindow {
    id: window

    readonly property var router: AppServices.router

    width: 1040
    height: 800
    visible: false
    color: "black"
    title: "OVU Notification Services"

    StackView {
        id: stack

        anchors.fill: parent

        function settleWhenIdle() {
            if (!stack.busy)
                window.router.transitionFinished()
        }

        replaceEnter: Transition {
            XAnimator {
                from: window.router.transition === "slide" ? stack.width : 0
                to: 0
                duration: window.router.transitionDuration
                easing.type: Easing.OutCubic
            }
            OpacityAnimator {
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
}
