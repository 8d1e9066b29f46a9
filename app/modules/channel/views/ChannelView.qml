import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The news-group centre: every channel the user can see, in a public and an internal tab.
Item {
    id: view

    readonly property ChannelController controller: Controllers.channel

    objectName: "channelView"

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

    // A tap outside a field takes the keyboard focus away.
    TapHandler {
        onTapped: view.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: panel
        anchors.topMargin: 16
        spacing: 8

        RowLayout {
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 10
            Rectangle {
                implicitWidth: 36
                implicitHeight: 36
                radius: 18
                color: Theme.channelBackground
                AppIcon {
                    anchors.centerIn: parent
                    symbol: "newspaper"
                    size: 20
                    color: Theme.accent
                }
            }
            ThemedText {
                objectName: "channelHeading"
                Layout.fillWidth: true
                text: "ศูนย์รวมกลุ่มข่าวสาร"
                textStyle: Theme.titleMedium
                elide: Text.ElideRight
            }
        }

        TabBar {
            id: tabs
            objectName: "directoryTabs"
            Layout.fillWidth: true
            currentIndex: view.controller ? view.controller.directoryTabs : 0
            onCurrentIndexChanged: if (view.controller) view.controller.directoryTabs = currentIndex
            background: Rectangle { color: Theme.primaryBackground }

            Repeater {
                model: [{ label: "กลุ่มสาธารณะ", symbol: "public" },
                        { label: "กลุ่มภายในองค์กร", symbol: "lock_person" }]
                TabButton {
                    id: tab
                    required property var modelData
                    required property int index
                    objectName: "directoryTab:" + index
                    text: modelData.label
                    contentItem: Row {
                        spacing: 6
                        anchors.centerIn: parent
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: tab.modelData.symbol
                            size: 18
                            color: tab.checked ? Theme.accent : Theme.secondaryText
                        }
                        ThemedText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: tab.modelData.label
                            textStyle: Theme.titleSmall
                            color: tab.checked ? Theme.accent : Theme.secondaryText
                        }
                    }
                    background: Rectangle {
                        color: Theme.primaryBackground
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 3
                            color: Theme.accent
                            visible: tab.checked
                        }
                    }
                }
            }
        }

        SwipeView {
            id: pages
            objectName: "directoryPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            currentIndex: tabs.currentIndex
            onCurrentIndexChanged: tabs.currentIndex = currentIndex

            ChannelPublicView { controller: view.controller }
            ChannelInternalView { controller: view.controller }
        }
    }
}
