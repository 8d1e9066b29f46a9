import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The title bar over a row: the side bar, then the page of the selected entry beside the open
// channel's feed, with a draggable divider between them.
Item {
    id: desktop

    readonly property HomeController controller: Controllers.home

    objectName: "homeDesktopView"

    // A page of the page area, built the first time the side bar shows it, then kept.
    component LazyPage: KeptLoader {
        wanted: StackLayout.isCurrentItem
    }

    // Alt+Shift+Down: the next followed channel with unread notices.
    Shortcut {
        sequence: "Alt+Shift+Down"
        context: Qt.WindowShortcut
        onActivated: {
            const notifier = Controllers.notifier
            if (notifier)
                notifier.openNextUnreadChannel()
        }
    }

    // F5 (the platform's refresh key): the lists of the page on screen reload.
    Shortcut {
        sequences: desktop.controller ? desktop.controller.refreshKeys : []
        context: Qt.WindowShortcut
        onActivated: if (desktop.controller) desktop.controller.refreshPage()
    }

    WindowsTitleBarBoxCustom {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        z: 2
    }

    SideBarWidget {
        id: sideBar
        anchors.left: parent.left
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        controller: desktop.controller
    }

    SplitView {
        id: split
        objectName: "homeSplit"
        anchors.left: sideBar.right
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        orientation: Qt.Horizontal

        handle: Rectangle {
            implicitWidth: 6
            color: SplitHandle.pressed ? Theme.secondaryFill : SplitHandle.hovered ? Theme.alternate : Theme.desktopBG
        }

        // The page area: a page is built when it is first shown (the start builds only the first,
        // and compiles the others after it) and then stays alive; only the side bar changes the page.
        StackLayout {
            id: pages
            objectName: "homePages"
            // Relative sizes 1 : 1.5.
            SplitView.preferredWidth: split.width / 2.5
            SplitView.minimumWidth: 280
            currentIndex: desktop.controller ? desktop.controller.navBottomSelectedIndex : 0
            onCurrentIndexChanged: if (desktop.controller) desktop.controller.onPageChanged(currentIndex)

            NotifierView {}
            LazyPage { source: Qt.resolvedUrl("../../channel/views/ChannelView.qml") }
            LazyPage { source: Qt.resolvedUrl("../../alert/views/AlertView.qml") }
            LazyPage { source: Qt.resolvedUrl("../../setting/views/SettingView.qml") }
        }

        FeedView {
            objectName: "homeFeed"
            SplitView.fillWidth: true
            SplitView.minimumWidth: 320
        }
    }
}
