import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// Step 1: the channel's picture preview, name, description, access rights and type.
Flickable {
    id: page

    property CreateChannelController controller

    objectName: "createChannelPage"
    contentWidth: width
    contentHeight: column.implicitHeight + 40
    clip: true
    ScrollBar.vertical: ScrollBar {}

    readonly property color invalid: Theme.error
    readonly property color plain: Theme.secondaryBackground

    ColumnLayout {
        id: column
        x: 24
        y: 16
        width: page.width - 48
        spacing: 10

        // The channel's picture, as it will look.
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 100
            implicitHeight: 100
            radius: 50
            color: Theme.secondaryBackground
            AppIcon {
                anchors.centerIn: parent
                visible: !page.controller || page.controller.channelName === ""
                symbol: "person"
                size: 56
                color: Theme.surface
            }
            AvatarWidget {
                anchors.centerIn: parent
                visible: page.controller !== null && page.controller.channelName !== ""
                size: 100
                source: page.controller && page.controller.channelName !== ""
                        ? UiUtils.channelAvatar(page.controller.channelName) : ""
            }
        }

        ThemedText { text: "ตั้งชื่อกลุ่ม"; textStyle: Theme.titleSmall }
        TextField {
            Accessible.name: placeholderText
            id: name
            objectName: "channelNameField"
            Layout.fillWidth: true
            placeholderText: "กลุ่มประชาสัมพันธ์..."
            font.family: Theme.family
            font.pixelSize: 14
            text: page.controller ? page.controller.nameText : ""
            onTextEdited: page.controller.nameText = text
            background: Rectangle {
                radius: 8
                color: Theme.surface
                border.width: 1
                border.color: page.controller && !page.controller.isValidChannelName ? page.invalid
                              : name.activeFocus ? Theme.accent : page.plain
            }
        }

        ThemedText { text: "คำอธิบายเกี่ยวกับกลุ่ม"; textStyle: Theme.titleSmall }
        TextArea {
            Accessible.name: placeholderText
            id: desc
            objectName: "channelDescField"
            Layout.fillWidth: true
            Layout.minimumHeight: 5 * 20 + 16
            placeholderText: "กลุ่มสำหรับประชาสัมพันธ์ข่าวสารเกี่ยวกับ..."
            font.family: Theme.family
            font.pixelSize: 14
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            text: page.controller ? page.controller.descText : ""
            onTextChanged: if (page.controller && page.controller.descText !== text) page.controller.descText = text
            background: Rectangle {
                radius: 8
                color: Theme.surface
                border.width: 1
                border.color: page.controller && !page.controller.isValidChannelDesc ? page.invalid
                              : desc.activeFocus ? Theme.accent : page.plain
            }
        }

        ThemedText { text: "สิทธิการเข้ากลุ่ม"; textStyle: Theme.titleSmall }
        AbstractButton {
            objectName: "reqApproveRow"
            text: "ต้องการให้ผู้ติดตามส่งคำขอเพื่อเข้าร่วมกลุ่ม"
            Accessible.role: Accessible.CheckBox
            Accessible.checkable: true
            Accessible.checked: approve.checked
            Layout.fillWidth: true
            implicitHeight: approve.implicitHeight
            onClicked: page.controller.checkboxReqAprvJoinValue = !page.controller.checkboxReqAprvJoinValue
            contentItem: RowLayout {
                CheckBox {
                    id: approve
                    objectName: "reqApproveCheck"
                    // The row announces the choice and takes the keyboard; the box only shows it.
                    Accessible.ignored: true
                    focusPolicy: Qt.NoFocus
                    checked: page.controller ? page.controller.checkboxReqAprvJoinValue : true
                    onToggled: page.controller.checkboxReqAprvJoinValue = checked
                }
                ThemedText {
                    Layout.fillWidth: true
                    text: "ต้องการให้ผู้ติดตามส่งคำขอเพื่อเข้าร่วมกลุ่ม"
                    textStyle: Theme.bodyMedium
                    wrapMode: Text.Wrap
                }
            }
        }

        Repeater {
            model: [
                { isPublic: true, picture: "image://assets/images/Public.png", title: "กลุ่มสาธารณะ",
                  text: "ผู้ใช้ทั่วไปสามารถกดติดตามกลุ่มข่าวสารได้" },
                { isPublic: false, picture: "image://assets/images/Private.png", title: "กลุ่มภายในองค์กร",
                  text: "สมาชิกในกลุ่มต้องเป็นผู้ได้รับคำเชิญเท่านั้น" }
            ]
            AbstractButton {
                id: card
                required property var modelData
                readonly property bool chosen: page.controller !== null // qmllint disable unqualified
                                               && (modelData.isPublic ? page.controller.checkboxPublicChannelValue
                                                                      : page.controller.checkboxInternalChannelValue)
                objectName: modelData.isPublic ? "publicTypeCard" : "internalTypeCard"
                text: modelData.title
                Accessible.role: Accessible.RadioButton
                Accessible.checkable: true
                Accessible.checked: chosen
                Accessible.description: modelData.text
                Layout.fillWidth: true
                implicitHeight: cardColumn.implicitHeight + 24
                onClicked: page.controller.chooseType(modelData.isPublic) // qmllint disable unqualified
                background: Rectangle {
                    radius: 12
                    color: card.chosen ? Theme.primaryTint : Theme.surface
                    border.width: 1
                    border.color: page.controller && !page.controller.isValidChannelType ? page.invalid // qmllint disable unqualified
                                  : card.chosen ? Theme.accent : page.plain
                }
                contentItem: ColumnLayout {
                    id: cardColumn
                    spacing: 8
                    RowLayout {
                        Layout.margins: 12
                        spacing: 12
                        Image {
                            source: card.modelData.picture
                            sourceSize.width: 64; sourceSize.height: 64
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            ThemedText { text: card.modelData.title; textStyle: Theme.titleSmall }
                            ThemedText {
                                Layout.fillWidth: true
                                text: card.modelData.text
                                textStyle: Theme.bodySmall
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    // The facilities of an internal channel.
                    ColumnLayout {
                        visible: !card.modelData.isPublic && card.chosen
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Layout.bottomMargin: 4
                        spacing: 8
                        ThemedText { text: "เลือกสถานพยาบาล"; textStyle: Theme.titleSmall }
                        HospcodeItemLoadingWidget {
                            Layout.fillWidth: true
                            visible: page.controller !== null && page.controller.hospitalList === undefined // qmllint disable unqualified
                                     && !page.controller.hospitalListFailed
                        }
                        RowLayout {
                            objectName: "hospitalListFailed"
                            visible: page.controller !== null && page.controller.hospitalListFailed // qmllint disable unqualified
                            ThemedText {
                                Layout.fillWidth: true
                                text: "Something went wrong"
                                textStyle: Theme.bodyMedium
                            }
                            Button {
                                text: "Try Again"
                                onClicked: page.controller.retryHospitals() // qmllint disable unqualified
                            }
                        }
                        Repeater {
                            model: page.controller && page.controller.hospitalList ? page.controller.hospitalList : [] // qmllint disable unqualified
                            HospcodeItemWidget {
                                required property var modelData
                                required property int index
                                Layout.fillWidth: true
                                hospcode: modelData
                                position: index
                                controller: page.controller // qmllint disable unqualified
                            }
                        }
                    }
                }
            }
        }
    }
}
