import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The channel-creation sheet: step 1 the channel form, step 2 the users to invite.
Item {
    id: sheet

    readonly property CreateChannelController controller: Controllers.createChannel

    signal done(var result)
    /// The sheet stays while its request is on its way, and asks before its input is thrown away.
    readonly property bool busy: controller !== null && controller.isWorking
    readonly property bool hasUnsavedInput: controller !== null && controller.hasUnsavedInput

    objectName: "createChannelView"
    implicitWidth: 556
    implicitHeight: 600

    Connections {
        target: sheet.controller
        function onFinished() { sheet.done(true) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: picture, title, close.
        Item {
            Layout.fillWidth: true
            implicitHeight: 64
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 16
                spacing: 10
                Rectangle {
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    color: Theme.tintStrong
                    Image {
                        anchors.centerIn: parent
                        source: "image://assets/images/maps_ugc.png"
                        sourceSize.width: 24; sourceSize.height: 24
                    }
                }
                ThemedText {
                    objectName: "createChannelTitle"
                    Layout.fillWidth: true
                    text: "สร้างกลุ่มข่าวสาร"
                    textStyle: Theme.titleMedium
                }
                AbstractButton {
                    objectName: "createChannelClose"
                    text: "ปิด"
                    implicitWidth: 32
                    implicitHeight: 32
                    onClicked: sheet.done(null)
                    background: Rectangle { radius: 16; color: Theme.closeButton }
                    contentItem: AppIcon { symbol: "close"; size: 18; color: Theme.info }
                }
            }
        }

        SwipeView {
            id: pager
            objectName: "createChannelPager"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            currentIndex: sheet.controller ? sheet.controller.activeStep - 1 : 0
            onCurrentIndexChanged: if (sheet.controller) sheet.controller.onPageChanged(currentIndex)

            CreateChannelPageWidget { controller: sheet.controller }
            UserInvitePageWidget { controller: sheet.controller }
        }

        // Bottom bar.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 84
            radius: 24
            color: Theme.primaryBackground
            Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: Theme.shadow }
            RowLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                ActionButtonWidget {
                    objectName: "createChannelBack"
                    visible: sheet.controller !== null && sheet.controller.activeStep === 2
                    implicitHeight: 52
                    label: "ย้อนกลับ"
                    fillColor: Theme.primaryBackground
                    textColor: Theme.accent
                    borderColor: Theme.accent
                    borderWidth: 1
                    showLoadingIndicator: false
                    pressAction: () => sheet.controller.onPageChanged(0)
                }
                ActionButtonWidget {
                    objectName: "createChannelNext"
                    Layout.fillWidth: true
                    implicitHeight: 52
                    label: sheet.controller && sheet.controller.activeStep === 1 ? "ถัดไป" : "สร้างกลุ่ม"
                    pressAction: () => sheet.controller ? sheet.controller.pressNext() : null
                }
            }
        }
    }

    // While the channel is being created.
    Rectangle {
        objectName: "createChannelBusy"
        anchors.fill: parent
        radius: 24
        visible: sheet.controller !== null && sheet.controller.isCreating
        color: Theme.scrimLight
        MouseArea { anchors.fill: parent }
        BusyIndicator {
            anchors.centerIn: parent
            width: 200
            height: 200
            running: parent.visible
        }
    }
}
