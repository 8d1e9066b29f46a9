import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Ovu

// The followed channels: welcome banner, heading with "create group", search, then the internal and
// the public section. Pull down to reload both.
Item {
    id: view

    readonly property NotifierController controller: Controllers.notifier

    objectName: "notifierView"

    Rectangle {
        id: panel
        anchors.fill: parent
        anchors.topMargin: 8
        radius: 16
        color: Theme.primaryBackground
        layer.enabled: view.Window.window && view.Window.window.width >= 1124
        layer.effect: DropShadow {
            radius: 12
            samples: 25
            color: "#1F000000"
        }
        // Square lower corners.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 16
            color: Theme.primaryBackground
        }
    }

    // A tap outside a field takes the keyboard focus away.
    TapHandler {
        onTapped: view.forceActiveFocus()
    }

    Flickable {
        id: flick
        objectName: "notifierFlickable"
        anchors.fill: panel
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        onDragEnded: if (contentY < -70 && view.controller) view.controller.refreshBoth()

        // Pull-to-refresh indicator.
        Rectangle {
            x: (flick.width - width) / 2
            y: -flick.contentY - 44
            visible: flick.contentY < -8
            width: 36
            height: 36
            radius: 18
            color: Theme.primaryBackground
            border.color: Theme.tertiary
            border.width: 2.5
            AppIcon {
                anchors.centerIn: parent
                symbol: "refresh"
                size: 20
                color: Theme.tertiary
                rotation: -flick.contentY * 3
            }
        }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 14

            // Welcome banner.
            Rectangle {
                objectName: "welcomeBanner"
                Layout.fillWidth: true
                implicitHeight: 150
                radius: 16
                clip: true
                color: Theme.primary
                Image {
                    anchors.fill: parent
                    source: "qrc:/assets/images/BannerBG.png"
                    fillMode: Image.PreserveAspectCrop
                    verticalAlignment: Image.AlignTop
                    layer.enabled: true
                    layer.effect: OpacityMask {
                        maskSource: Rectangle { width: 10; height: 10; radius: 16 }
                    }
                }
                // White lines with a soft shadow.
                Column {
                    anchors.left: parent.left
                    anchors.right: reader.left
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 20
                    spacing: 2
                    ThemedText {
                        text: "ยินดีต้อนรับสู่"
                        textStyle: Theme.bodyMedium
                        color: Theme.info
                        style: Text.Raised
                        styleColor: "#40000000"
                    }
                    ThemedText {
                        objectName: "bannerTitle"
                        width: parent.width
                        text: "OVU Notification Services"
                        textStyle: Theme.style(18, Font.Bold, Theme.info)
                        wrapMode: Text.Wrap
                        style: Text.Raised
                        styleColor: "#40000000"
                    }
                    ThemedText {
                        width: parent.width
                        text: "กดติดตามข่าวสารที่คุณสนใจ \nเพื่อไม่พลาดการแจ้งเตือนสำคัญ"
                        textStyle: Theme.bodySmall
                        color: Theme.info
                        wrapMode: Text.Wrap
                        style: Text.Raised
                        styleColor: "#40000000"
                    }
                }
                Image {
                    id: reader
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.rightMargin: 8
                    height: 130
                    width: 130
                    source: "qrc:/assets/images/ReaderImage.png"
                    fillMode: Image.PreserveAspectFit
                }
            }

            // Heading with the create-group button.
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Rectangle {
                    implicitWidth: 36
                    implicitHeight: 36
                    radius: 18
                    color: "#FFF3E6"
                    Image {
                        anchors.centerIn: parent
                        source: "qrc:/assets/images/FolderBookmark.png"
                        sourceSize.width: 22; sourceSize.height: 22
                    }
                }
                ThemedText {
                    objectName: "notifierHeading"
                    text: "กลุ่มข่าวสารที่ติดตาม"
                    textStyle: Theme.titleMedium
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
                Button {
                    objectName: "createChannelButton"
                    text: "สร้างกลุ่ม"
                    onClicked: Sheets.openCreateChannel()
                    flat: true
                    icon.source: "qrc:/assets/images/maps_ugc.png"
                    icon.color: "transparent"
                    font.family: Theme.family
                    background: Rectangle {
                        radius: 10
                        color: Theme.primaryBackground
                        border.color: Theme.primary
                        border.width: 1
                    }
                }
            }

            // Search.
            TextField {
                Accessible.name: placeholderText
                id: search
                objectName: "notifierSearch"
                Layout.fillWidth: true
                placeholderText: "ค้นหากลุ่ม"
                font.family: Theme.family
                font.pixelSize: 14
                leftPadding: 36
                text: view.controller ? view.controller.searchText : ""
                inputMethodHints: Qt.ImhNoPredictiveText
                onTextEdited: {
                    view.controller.searchText = text
                    view.controller.onSearchBox()
                }
                background: Rectangle {
                    radius: 10
                    color: "#F5F5F5"
                    border.color: search.activeFocus ? Theme.secondary : "transparent"
                }
                AppIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "search"
                    size: 18
                    color: Theme.secondaryText
                }
            }

            InternalChannelNotiferListWidget {
                objectName: "internalSection"
                Layout.fillWidth: true
                controller: view.controller
                flickable: flick
            }
            PublicChannelNotiferListWidget {
                objectName: "publicSection"
                Layout.fillWidth: true
                controller: view.controller
                flickable: flick
            }
        }
    }
}
