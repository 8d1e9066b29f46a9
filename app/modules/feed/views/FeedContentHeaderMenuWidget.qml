import QtQuick
import QtQuick.Controls
import Ovu

// The open channel's menu: four entries for a member, six for its creator, and the channel's three
// notification levels with the current one checked.
Popup {
    id: menu

    property FeedController feed
    property NotifierController notifier
    property bool isCreator: false

    /// Runs @p action (leaving or closing the channel: a task answering whether it was done) with
    /// the menu open under its confirmation, so a refused or cancelled attempt can be tried again
    /// from it; closes the menu once it was done.
    function runThenClose(action) {
        if (!feed || feed.isAdministering)
            return
        action().then(done => {
            if (done === true)
                menu.close()
        })
    }

    objectName: "feedHeaderMenu"
    padding: 6
    modal: false
    focus: true
    closePolicy: feed && feed.isAdministering ? Popup.NoAutoClose
                                              : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    dim: false
    enter: null
    exit: null
    onAboutToShow: {
        // The creator test is made once, when the menu opens.
        const active = notifier ? notifier.itemNotifierActive : null
        const signIn = Controllers.signIn
        const me = signIn && signIn.user ? signIn.user.googleUserId : undefined
        isCreator = !!active && me !== undefined && active.creater === me
    }

    background: Rectangle {
        radius: 12
        color: Theme.primaryBackground
        border.color: Theme.menuLine
    }

    component MenuEntry: AbstractButton {
        id: entry
        property string symbol
        property url picture
        property string label
        /// One of a set of choices (the levels), and whether it is the one chosen.
        property bool choice: false
        property bool current: false
        objectName: "menuItem:" + label
        text: label
        Accessible.role: Accessible.MenuItem
        Accessible.checkable: choice
        Accessible.checked: current
        width: 200
        height: 40
        hoverEnabled: true
        background: Rectangle { radius: 8; color: entry.hovered ? Theme.hover : "transparent" }
        contentItem: Row {
            leftPadding: 10
            spacing: 10
            Image {
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.picture != ""
                source: entry.picture
                sourceSize.width: 20; sourceSize.height: 20
            }
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.symbol.length > 0
                symbol: entry.symbol
                size: 20
                color: Theme.primaryText
            }
            ThemedText {
                anchors.verticalCenter: parent.verticalCenter
                width: 200 - 10 - 20 - 10 - (entry.choice ? 30 : 0)
                text: entry.label
                textStyle: Theme.bodyMedium
                elide: Text.ElideRight
            }
            AppIcon {
                objectName: "checkMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.current
                symbol: "check"
                size: 18
                color: Theme.accent
            }
        }
    }
    /// One of the channel's levels: checked when it is the open channel's.
    component LevelEntry: MenuEntry {
        property NotifierController notifier
        property string level
        readonly property var channelId: notifier ? notifier.activeChannelID : undefined
        choice: true
        current: notifier !== null && channelId !== undefined && channelId !== null
                 && notifier.levelRevision >= 0 && notifier.channelLevel(channelId) === level
    }
    /// Sets the open channel's level to @p level and closes the menu.
    function chooseLevel(level) {
        const channelId = notifier ? notifier.activeChannelID : undefined
        if (channelId !== undefined && channelId !== null)
            notifier.setChannelLevel(channelId, level)
        close()
    }

    contentItem: Column {
        MenuEntry {
            picture: "image://assets/images/megaphone.png"
            label: "สร้างการแจ้งเตือน"
            onClicked: {
                menu.close()
                Sheets.openPushNotifyForOpenChannel()
            }
        }
        MenuEntry {
            symbol: "groups"
            label: "รายชื่อสมาชิกกลุ่ม"
            onClicked: {
                menu.close()
                Sheets.openMembers()
            }
        }
        MenuEntry {
            symbol: "group_add"
            label: "ส่งคำเชิญเข้ากลุ่ม"
            onClicked: {
                menu.close()
                Sheets.openInvite(false)
            }
        }
        MenuEntry {
            visible: menu.isCreator
            symbol: "content_copy"
            label: "คัดลอก Token"
            onClicked: {
                menu.close()
                menu.feed.copyGroupTokenFromView()
            }
        }
        MenuEntry {
            symbol: "link"
            label: "คัดลอกลิงก์ของกลุ่มนี้"
            onClicked: {
                menu.close()
                menu.feed.copyChannelLink()
            }
        }
        Rectangle { width: 200; height: 1; color: Theme.menuLine }
        LevelEntry {
            symbol: "notifications_active"
            label: "แจ้งเตือน: ทั้งหมด"
            level: "all"
            notifier: menu.notifier
            onClicked: menu.chooseLevel(level)
        }
        LevelEntry {
            symbol: "notifications_off"
            label: "แจ้งเตือน: ปิดเสียง"
            level: "muted"
            notifier: menu.notifier
            onClicked: menu.chooseLevel(level)
        }
        LevelEntry {
            symbol: "notification_important"
            label: "แจ้งเตือน: ด่วน"
            level: "urgent"
            notifier: menu.notifier
            onClicked: menu.chooseLevel(level)
        }
        Rectangle { width: 200; height: 1; color: Theme.menuLine }
        MenuEntry {
            symbol: "group_remove"
            label: "เลิกติดตามกลุ่มนี้"
            onClicked: menu.runThenClose(() => menu.feed.pressLeaveChannel())
        }
        MenuEntry {
            visible: menu.isCreator
            symbol: "cancel"
            label: "ปิดการใช้งานกลุ่ม"
            onClicked: menu.runThenClose(() => menu.feed.pressDisableChannel())
        }
    }
}
