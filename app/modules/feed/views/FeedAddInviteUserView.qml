import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The invite sheet of the open channel: the user picker and "send invitations". It closes with true
// once the invitations went out, with false from its cross.
Item {
    id: sheet

    readonly property CreateChannelController controller: Controllers.createChannel

    signal done(var result)
    /// The sheet stays while its request is on its way, and asks before its input is thrown away.
    readonly property bool busy: controller !== null && controller.isWorking
    readonly property bool hasUnsavedInput: controller !== null && controller.hasUnsavedInput

    objectName: "feedAddInviteUserView"
    implicitWidth: 560
    implicitHeight: 600

    Connections {
        target: sheet.controller
        function onInvited() { sheet.done(true) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SheetHeaderWidget {
            Layout.fillWidth: true
            closeName: "inviteSheetClose"
            title: "เชิญสมาชิกเข้ากลุ่ม"
            onCloseTapped: sheet.done(false)
        }
        UserInvitePageWidget {
            Layout.fillWidth: true
            Layout.fillHeight: true
            controller: sheet.controller
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
            ActionButtonWidget {
                objectName: "inviteBack"
                visible: sheet.controller !== null && sheet.controller.activeStep !== 1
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
                objectName: "inviteSend"
                Layout.fillWidth: true
                implicitHeight: 52
                label: "ส่งคำเชิญ"
                pressAction: () => sheet.controller ? sheet.controller.pressInvite() : null
            }
        }
    }
}
