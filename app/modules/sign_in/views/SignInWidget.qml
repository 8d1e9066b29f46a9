import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The sign-in block: title, hint, the Provider ID button and the hidden test button.
ColumnLayout {
    id: block

    property SignInController controller

    spacing: 16

    component SignInButton: AbstractButton {
        id: button
        property string label
        property color labelColor
        property string logo
        Layout.fillWidth: true
        Layout.preferredHeight: 64
        hoverEnabled: true
        background: Rectangle {
            radius: 16
            color: button.down ? Theme.providerDown : (button.hovered ? Theme.providerHover : Theme.primaryBackground)
            border.color: Theme.providerBorder
            border.width: 1.5
        }
        contentItem: Row {
            spacing: 12
            Item {
                width: childrenRect.width
                height: parent.height
                // The logo is drawn for a white page: on a light plate in the dark.
                Rectangle {
                    anchors.centerIn: logoPicture
                    width: logoPicture.paintedWidth + 8
                    height: logoPicture.paintedHeight + 8
                    radius: 8
                    color: Theme.pictureBacking
                    visible: logoPicture.visible && Theme.dark
                }
                Image {
                    id: logoPicture
                    visible: button.logo.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    source: button.logo
                    sourceSize.height: 40
                    height: 40
                    fillMode: Image.PreserveAspectFit
                }
            }
            Label {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                color: button.labelColor
                font.pixelSize: 18
                font.bold: true
            }
            anchors.centerIn: parent
        }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "signInTitle"
        text: "ลงชื่อเข้าใช้งาน"
        color: Theme.inkStrong
        font.pixelSize: 28
        font.bold: true
    }
    Label {
        textFormat: Text.PlainText
        objectName: "signInHint"
        text: "ใช้บัญชี Provider ID เพื่อดำเนินการเข้าใช้งาน"
        color: Theme.inkMuted
        font.pixelSize: 16
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }
    SignInButton {
        objectName: "signInProviderButton"
        label: "เข้าสู่ระบบโดย Provider ID"
        labelColor: Theme.providerGreen
        logo: "image://assets/images/provider_id.png"
        onClicked: if (block.controller && !block.controller.isLoading) block.controller.signinWithProviderID()
    }
    SignInButton {
        objectName: "signInLoginButton"
        visible: block.controller ? block.controller.isToShowButtonLogin : false
        label: "Login"
        labelColor: Theme.inkMuted
        onClicked: if (block.controller && !block.controller.isLoading) block.controller.loginTest()
    }
}
