pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The compose sheet of a notice: the channel (the open one when the user created it, otherwise one
// chosen from his channels), the Markdown toolbar and text, and the send button.
Item {
    id: sheet

    readonly property PushNotifyController controller: Controllers.pushNotify

    signal done(var result)

    objectName: "pushNotifyView"
    implicitWidth: 900
    implicitHeight: 700

    Connections {
        target: sheet.controller
        function onFinished(how) { sheet.done(how) }
    }

    // A tap outside a field takes the keyboard focus away.
    TapHandler {
        onTapped: sheet.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.bottomMargin: 16
        spacing: 8

        SheetHeaderWidget {
            Layout.fillWidth: true
            closeName: "pushNotifySheetClose"
            title: "สร้างการแจ้งเตือน"
            badgePicture: "image://assets/images/megaphone.png"
            badgeColor: Theme.tertiaryTintStrong
            onCloseTapped: sheet.done(null)
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: body.implicitHeight + 16
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                x: 24
                width: scroller.width - 48
                spacing: 8

                ThemedText {
                    text: "กลุ่มข่าวสาร"
                    textStyle: Theme.titleSmall
                }
                ThemedText {
                    objectName: "pushNotifyChannelName"
                    visible: sheet.controller !== null && sheet.controller.isPreset
                    Layout.fillWidth: true
                    text: sheet.controller ? sheet.controller.channelName : ""
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                ColumnLayout {
                    visible: sheet.controller !== null && !sheet.controller.isPreset
                    Layout.fillWidth: true
                    spacing: 4
                    TextField {
                        Accessible.name: placeholderText
                        objectName: "pushNotifySearch"
                        Layout.fillWidth: true
                        placeholderText: "เลือกกลุ่มข่าวสาร"
                        placeholderTextColor: Theme.secondaryText
                        font.family: Theme.family
                        font.pixelSize: 14
                        onTextEdited: {
                            sheet.controller.searchText = text
                            sheet.controller.onSearchBox()
                        }
                        background: Rectangle { radius: 10; color: Theme.surfaceMuted }
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 200
                        ListView {
                            id: chooser
                            objectName: "pushNotifyChannels"
                            anchors.fill: parent
                            clip: true
                            model: sheet.controller ? sheet.controller.channelPages : null
                            ScrollBar.vertical: ScrollBar {}
                            delegate: ItemDelegate {
                                id: entry
                                required property var channelId
                                required property var channelName
                                objectName: "pushNotifyChannel:" + channelId
                                text: channelName ? channelName : ""
                                width: chooser.width
                                height: 60
                                highlighted: sheet.controller !== null && sheet.controller.channelId === channelId
                                onClicked: sheet.controller.chooseChannel(channelId)
                                background: Rectangle {
                                    radius: 8
                                    color: entry.highlighted ? Theme.tint : entry.hovered ? Theme.surfaceMuted : "transparent"
                                }
                                contentItem: RowLayout {
                                    spacing: 12
                                    AvatarWidget {
                                        size: 48
                                        source: UiUtils.channelAvatar(entry.channelName ? entry.channelName : "")
                                    }
                                    ThemedText {
                                        Layout.fillWidth: true
                                        text: entry.channelName ? entry.channelName : ""
                                        elide: Text.ElideRight
                                    }
                                    AppIcon {
                                        visible: entry.highlighted
                                        symbol: "check_circle"
                                        color: Theme.success
                                    }
                                }
                            }
                            // The chooser loads only when there is a choice to make.
                            Component.onCompleted: if (model && !sheet.controller.isPreset) model.loadNextPage()
                        }
                        // The chooser's states: loading, none of his own, failed (with a retry).
                        BusyIndicator {
                            objectName: "pushNotifyChannelsLoading"
                            anchors.centerIn: parent
                            visible: chooser.model !== null && chooser.model.status === PagedListModel.LoadingFirstPage
                            running: visible
                        }
                        ColumnLayout {
                            objectName: "pushNotifyNoChannel"
                            anchors.centerIn: parent
                            width: parent.width - 32
                            visible: chooser.model !== null && chooser.model.status === PagedListModel.Empty
                            spacing: 4
                            AppIcon {
                                Layout.alignment: Qt.AlignHCenter
                                symbol: "campaign"
                                size: 40
                                color: Theme.secondaryText
                            }
                            ThemedText {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: sheet.controller && sheet.controller.searchText !== ""
                                      ? "ไม่พบกลุ่มข่าวสารที่ค้นหา"
                                      : "คุณยังไม่มีกลุ่มข่าวสารที่ส่งการแจ้งเตือนได้"
                                textStyle: Theme.titleSmall
                            }
                            ThemedText {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                visible: !sheet.controller || sheet.controller.searchText === ""
                                text: "ส่งการแจ้งเตือนได้เฉพาะกลุ่มข่าวสารที่คุณสร้าง"
                                color: Theme.secondaryText
                            }
                        }
                        PagedListStatus {
                            anchors.centerIn: parent
                            width: parent.width
                            model: chooser.model
                            visible: status === PagedListModel.FirstPageError
                        }
                    }
                    ThemedText {
                        objectName: "pushNotifyChannelError"
                        visible: text !== ""
                        text: sheet.controller ? sheet.controller.channelError : ""
                        color: Theme.error
                    }
                }
                ThemedText {
                    Layout.topMargin: 8
                    text: "ระบุข้อมูลข่าวสาร"
                    textStyle: Theme.titleSmall
                }
                MarkdownToolbarWidget {
                    target: textBox
                }
                TextArea {
                    Accessible.name: placeholderText
                    id: textBox
                    objectName: "pushNotifyText"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 140
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    placeholderText: "ระบุข้อมูลที่คุณต้องการประชาสัมพันธ์"
                    placeholderTextColor: Theme.secondaryText
                    font.family: Theme.family
                    font.pixelSize: 14
                    text: sheet.controller ? sheet.controller.messageText : ""
                    onTextChanged: if (sheet.controller) sheet.controller.messageText = text
                    background: Rectangle {
                        radius: 8
                        color: Theme.surface
                        border.width: 1
                        border.color: sheet.controller && sheet.controller.textError !== "" ? Theme.error
                                      : textBox.activeFocus ? Theme.accent : Theme.disabled
                    }
                }
                ThemedText {
                    objectName: "pushNotifyTextError"
                    visible: text !== ""
                    text: sheet.controller ? sheet.controller.textError : ""
                    color: Theme.error
                }
            }
        }

        AbstractButton {
            id: send
            objectName: "pushNotifySend"
            text: "ส่งการแจ้งเตือน"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.preferredHeight: 52
            hoverEnabled: true
            onClicked: if (sheet.controller) sheet.controller.pressSend()
            background: Rectangle {
                radius: 12
                opacity: send.hovered ? 0.92 : 1
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.actionStart }
                    GradientStop { position: 1; color: Theme.actionEnd }
                }
            }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    AppIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "campaign"; size: 22; color: Theme.info }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: "สร้างการแจ้งเตือน"
                        color: Theme.info
                        font.family: Theme.family
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }
}
