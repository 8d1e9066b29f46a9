pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The settings page: who is signed in, desktop notifications and quiet hours, the privacy policy,
// the version with an update check, and sign-out.
Item {
    id: view

    readonly property SettingController controller: Controllers.setting
    readonly property SignInController signIn: Controllers.signIn
    readonly property var user: signIn ? signIn.user : null

    objectName: "settingView"

    // One card: an icon, a label, and what the card holds on its right.
    component SettingCard: Rectangle {
        id: card
        property string symbol
        property color symbolColor: Theme.accent
        property string label
        property color labelColor: Theme.primaryText
        property bool tappable: false
        signal tapped()
        function activate() {
            if (tappable)
                tapped()
        }
        default property alias trailing: trailingSlot.data
        property alias below: belowSlot.data

        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 24
        radius: 12
        color: Theme.settingCard
        border.color: Theme.settingCardBorder
        activeFocusOnTab: tappable
        Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
        Accessible.name: label
        Accessible.onPressAction: card.activate()
        Keys.onReturnPressed: card.activate()
        Keys.onEnterPressed: card.activate()
        Keys.onSpacePressed: card.activate()
        InkWellButton {
            anchors.fill: parent
            borderRadius: card.radius
            visible: card.tappable
            onTapped: card.activate()
        }
        ColumnLayout {
            id: column
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AppIcon {
                    symbol: card.symbol
                    size: 22
                    color: card.symbolColor
                }
                ThemedText {
                    Layout.fillWidth: true
                    text: card.label
                    textStyle: Theme.bodyLarge
                    color: card.labelColor
                    elide: Text.ElideRight
                }
                Item {
                    id: trailingSlot
                    implicitWidth: childrenRect.width
                    implicitHeight: childrenRect.height
                }
            }
            ColumnLayout {
                id: belowSlot
                Layout.fillWidth: true
                visible: children.length > 0
                spacing: 8
            }
        }
    }

    Rectangle {
        id: panel
        anchors.fill: parent
        anchors.topMargin: 8
        radius: 16
        color: Theme.primaryBackground
        // Square lower corners.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 16
            color: Theme.primaryBackground
        }
    }

    // A tap that hits no control takes the keyboard focus away from a text field.
    TapHandler {
        onTapped: view.forceActiveFocus()
    }

    Flickable {
        id: scroller
        anchors.fill: panel
        anchors.margins: 16
        clip: true
        contentHeight: cards.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: cards
            width: scroller.width
            spacing: 12

            RowLayout {
                spacing: 10
                AppIcon {
                    symbol: "settings-fill"
                    size: 24
                    color: Theme.accent
                }
                ThemedText {
                    objectName: "settingTitle"
                    text: "การตั้งค่า"
                    textStyle: Theme.titleLarge
                }
            }

            SettingCard {
                objectName: "settingAccountCard"
                symbol: "person"
                label: "ID: " + (view.user && view.user.googleUserId !== undefined && view.user.googleUserId !== null
                                 ? view.user.googleUserId : "")
            }

            SettingCard {
                objectName: "settingNotificationCard"
                symbol: "notifications-fill"
                label: "เปิดการแจ้งเตือน"
                Switch {
                    objectName: "settingNotificationSwitch"
                    checked: view.controller ? view.controller.isEnableNotification : false
                    Accessible.name: "เปิดการแจ้งเตือน"
                    onToggled: if (view.controller) view.controller.switchNotification(checked)
                }
            }

            SettingCard {
                objectName: "settingSoundCard"
                symbol: "volume_up"
                label: "เสียงแจ้งเตือน"
                Switch {
                    objectName: "settingSoundSwitch"
                    checked: view.controller ? view.controller.soundsOn : false
                    Accessible.name: "เสียงแจ้งเตือน"
                    onToggled: {
                        if (view.controller)
                            view.controller.switchSounds(checked)
                        // What is stored shows again, whatever the tap did to the switch.
                        checked = Qt.binding(() => view.controller ? view.controller.soundsOn : false)
                    }
                }
            }

            SettingCard {
                id: quietCard
                objectName: "settingQuietHoursCard"
                symbol: "bedtime"
                label: "งดแจ้งเตือนตามช่วงเวลา"

                function store() {
                    if (view.controller)
                        view.controller.setQuietHours(quietSwitch.checked, quietStart.text, quietEnd.text)
                }

                Switch {
                    id: quietSwitch
                    objectName: "settingQuietHoursSwitch"
                    checked: view.controller ? view.controller.quietHoursEnabled : false
                    Accessible.name: "งดแจ้งเตือนตามช่วงเวลา"
                    onToggled: quietCard.store()
                }

                below: [
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 34
                        spacing: 8
                        ThemedText { text: "ตั้งแต่"; color: Theme.secondaryText }
                        TextField {
                            id: quietStart
                            objectName: "settingQuietHoursStart"
                            Layout.preferredWidth: 72
                            horizontalAlignment: Text.AlignHCenter
                            text: view.controller ? view.controller.quietHoursStart : ""
                            placeholderText: "22:00"
                            inputMethodHints: Qt.ImhPreferNumbers
                            maximumLength: 5
                            Accessible.name: "งดแจ้งเตือนตั้งแต่เวลา"
                            onEditingFinished: quietCard.store()
                        }
                        ThemedText { text: "ถึง"; color: Theme.secondaryText }
                        TextField {
                            id: quietEnd
                            objectName: "settingQuietHoursEnd"
                            Layout.preferredWidth: 72
                            horizontalAlignment: Text.AlignHCenter
                            text: view.controller ? view.controller.quietHoursEnd : ""
                            placeholderText: "06:00"
                            inputMethodHints: Qt.ImhPreferNumbers
                            maximumLength: 5
                            Accessible.name: "งดแจ้งเตือนถึงเวลา"
                            onEditingFinished: quietCard.store()
                        }
                        Item { Layout.fillWidth: true }
                    },
                    ThemedText {
                        objectName: "settingQuietHoursError"
                        Layout.fillWidth: true
                        Layout.leftMargin: 34
                        visible: text !== ""
                        text: view.controller ? view.controller.quietHoursError : ""
                        color: Theme.error
                        wrapMode: Text.Wrap
                    },
                    ThemedText {
                        Layout.fillWidth: true
                        Layout.leftMargin: 34
                        text: "ระหว่างช่วงเวลานี้จะไม่แสดงการแจ้งเตือนบนหน้าจอ ข่าวสารยังเข้ามาและนับตามปกติ "
                              + "เมื่อพ้นช่วงเวลาจะสรุปให้กลุ่มละหนึ่งรายการ"
                        textStyle: Theme.labelSmall
                        wrapMode: Text.Wrap
                    }
                ]
            }

            SettingCard {
                objectName: "settingAppearanceCard"
                symbol: "dark_mode"
                label: "รูปแบบสี"
                // The desktop's light or dark, or one of them whatever the desktop says.
                below: [
                    ChoiceChipsWidget {
                        objectName: "settingAppearanceChoice"
                        Layout.fillWidth: true
                        Layout.leftMargin: 34
                        readonly property var modes: ["system", "light", "dark"]
                        options: ["ตามระบบ", "สว่าง", "มืด"]
                        selected: [options[Math.max(0, modes.indexOf(Appearance.mode))]]
                        unselectedFill: Theme.surfaceMuted
                        changeCallback: (selection) => {
                            const index = options.indexOf(selection[0])
                            if (index >= 0)
                                Appearance.setMode(modes[index])
                        }
                    }
                ]
            }

            SettingCard {
                objectName: "settingPrivacyCard"
                symbol: "shield"
                label: "นโยบายความเป็นส่วนตัว"
                AppIcon {
                    symbol: "arrow_forward_ios"
                    size: 16
                    color: Theme.secondaryText
                }
            }

            SettingCard {
                objectName: "settingLogCard"
                symbol: "folder_open"
                label: "เปิดโฟลเดอร์บันทึกการทำงาน"
                tappable: true
                onTapped: if (view.controller) view.controller.openLogFolder()
                AppIcon {
                    symbol: "arrow_forward_ios"
                    size: 16
                    color: Theme.secondaryText
                }
            }

            SettingCard {
                objectName: "settingVersionCard"
                symbol: "update"
                label: view.signIn ? "Version " + view.signIn.version + " (" + view.signIn.buildNumber + ")" : ""
                tappable: true
                onTapped: if (view.controller) view.controller.checkForUpdate()
                Rectangle {
                    implicitWidth: tag.implicitWidth + 20
                    implicitHeight: tag.implicitHeight + 8
                    radius: height / 2
                    color: Theme.tintTag
                    ThemedText {
                        id: tag
                        objectName: "settingVersionTag"
                        anchors.centerIn: parent
                        text: "ตรวจสอบเวอร์ชันใหม่"
                        textStyle: Theme.bodySmall
                        color: Theme.accent
                    }
                }
            }

            SettingCard {
                objectName: "settingSignOutCard"
                symbol: "logout"
                symbolColor: Theme.error
                label: "ออกจากระบบ"
                labelColor: Theme.error
                tappable: true
                onTapped: if (view.controller) view.controller.pressSignOut()
            }
        }
    }
}
