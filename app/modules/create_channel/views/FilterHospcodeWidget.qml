import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The facility filter of the user list. A facility without a choice yet counts as chosen here.
Popup {
    id: filter

    property CreateChannelController controller

    objectName: "filterHospcode"
    parent: Overlay.overlay
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 556, 556)
    height: (parent ? parent.height : 600) * 0.4
    padding: 16
    Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle { radius: 24; color: Theme.surface }

    contentItem: ColumnLayout {
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            ThemedText {
                Layout.fillWidth: true
                text: "เลือกสถานพยาบาล"
                textStyle: Theme.titleMedium
            }
            AbstractButton {
                objectName: "filterClose"
                implicitWidth: 32
                implicitHeight: 32
                onClicked: filter.close()
                background: Rectangle { radius: 16; color: Theme.closeButton }
                contentItem: AppIcon { symbol: "close"; size: 18; color: Theme.info }
            }
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: filter.controller !== null && filter.controller.hospitalList === undefined
                     && !filter.controller.hospitalListFailed
            running: visible
        }
        // The facilities could not be loaded: say so and offer to try again, never spin on.
        ColumnLayout {
            objectName: "filterHospitalsFailed"
            Layout.fillWidth: true
            visible: filter.controller !== null && filter.controller.hospitalListFailed
            spacing: 8
            ThemedText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "โหลดรายชื่อสถานพยาบาลไม่สำเร็จ"
                textStyle: Theme.bodyMedium
            }
            Button {
                objectName: "filterHospitalsRetry"
                Layout.alignment: Qt.AlignHCenter
                text: "ลองอีกครั้ง"
                icon.source: "image://assets/icons/material/refresh.svg"
                onClicked: filter.controller.retryHospitals()
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            // Rows are built only while the sheet is shown: building one chooses the first facility
            // when nothing is chosen yet, which must not happen behind the first page's back.
            model: filter.visible && filter.controller && filter.controller.hospitalList
                   ? filter.controller.hospitalList : []
            delegate: AbstractButton {
                id: row
                required property var modelData
                required property int index
                readonly property var entry: filter.controller.countSelectedHospcode >= 0 // qmllint disable unqualified
                                             ? filter.controller.hospcodeEntry(index) : undefined
                readonly property bool chosen: entry !== false
                width: ListView.view.width
                implicitHeight: 56
                onClicked: filter.controller.toggleHospcode(index, true) // qmllint disable unqualified
                Component.onCompleted: filter.controller.filterRowShown(index) // qmllint disable unqualified
                background: Rectangle {
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.secondaryBackground }
                }
                contentItem: RowLayout {
                    CheckBox {
                        checked: row.chosen
                        onToggled: filter.controller.setHospcode(row.index, checked) // qmllint disable unqualified
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        ThemedText {
                            Layout.fillWidth: true
                            text: row.modelData.name ? row.modelData.name : "{hospital name}"
                            textStyle: row.chosen ? Theme.titleSmall : Theme.labelMedium
                            elide: Text.ElideRight
                        }
                        ThemedText {
                            text: "รหัสสถานพยาบาล: " + row.modelData.hospcode
                            textStyle: Theme.bodySmall
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }
    }
}
