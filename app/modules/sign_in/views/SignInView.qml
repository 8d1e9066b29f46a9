import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The sign-in screen: the window's title bar, a picture on the left, the sign-in card on the right.
Page {
    id: view

    readonly property SignInController controller: Controllers.signIn

    objectName: "signInView"
    background: Rectangle { color: Theme.primaryBackground }

    WindowsTitleBarBoxCustom {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        z: 2
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom

        Image {
            anchors.fill: parent
            source: "image://assets/images/DesktopBackground_6.png"
            fillMode: Image.PreserveAspectCrop
        }
        // The light drawing is dimmed in the dark.
        Rectangle {
            anchors.fill: parent
            color: Theme.pictureDim
            visible: Theme.dark
        }

        Item {
            id: rightHalf
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.width / 2

            CardShadow {
                card: card
                blur: 24
                verticalOffset: 6
            }
            Rectangle {
                id: card
                objectName: "signInCard"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 40
                anchors.rightMargin: 40
                anchors.verticalCenter: parent.verticalCenter
                height: content.implicitHeight + 80
                radius: 24
                color: Theme.primaryBackground

                Image {
                    anchors.top: parent.top
                    anchors.right: parent.right
                    source: "image://assets/images/BorderDecoration.png"
                    sourceSize.height: 160
                    height: 160
                    fillMode: Image.PreserveAspectFit
                }

                ColumnLayout {
                    id: content
                    anchors.fill: parent
                    anchors.margins: 40
                    spacing: 28

                    Image {
                        id: banner
                        source: "image://assets/images/AppBanner.png"
                        sourceSize.height: 64
                        Layout.preferredHeight: 64
                        fillMode: Image.PreserveAspectFit
                        Layout.alignment: Qt.AlignLeft
                        // The banner is drawn for a white page: on a light plate in the dark.
                        Rectangle {
                            z: -1
                            x: (parent.width - parent.paintedWidth) / 2 - 10
                            y: (parent.height - parent.paintedHeight) / 2 - 6
                            width: parent.paintedWidth + 20
                            height: parent.paintedHeight + 12
                            radius: 10
                            color: Theme.pictureBacking
                            visible: Theme.dark
                        }
                    }
                    SignInWidget {
                        controller: view.controller
                        Layout.fillWidth: true
                    }
                    VersionNumberWidget {
                        version: view.controller ? view.controller.version : ""
                        buildNumber: view.controller ? view.controller.buildNumber : ""
                        Layout.alignment: Qt.AlignHCenter
                    }
                }
            }
        }

        // While a sign-in runs: everything below the title bar is covered and takes no clicks.
        Rectangle {
            objectName: "signInLoadingOverlay"
            anchors.fill: parent
            visible: view.controller ? view.controller.isLoading : false
            color: Theme.scrimLight
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                onWheel: (wheel) => wheel.accepted = true
            }
            BusyIndicator {
                anchors.centerIn: parent
                width: 200
                height: 200
                running: parent.visible
            }
        }
    }
}
