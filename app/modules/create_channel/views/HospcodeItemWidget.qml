import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// One facility of the creator: name, code and whether it is chosen.
AbstractButton {
    id: box

    property var hospcode
    property int position
    property CreateChannelController controller

    readonly property bool chosen: controller !== null && controller.countSelectedHospcode >= 0
                                   && controller.hospcodeEntry(position) === true

    objectName: "hospcodeItem:" + position
    implicitHeight: row.implicitHeight + 20
    onClicked: box.controller.toggleHospcode(box.position, false)

    background: Rectangle {
        radius: 8
        color: Theme.surface
        border.width: 1
        border.color: box.chosen ? Theme.accent
                      : box.controller && !box.controller.isValidSelectedHospcode ? Theme.error : Theme.secondaryBackground
    }
    contentItem: RowLayout {
        id: row
        anchors.margins: 10
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            ThemedText {
                Layout.fillWidth: true
                text: String(box.hospcode ? box.hospcode.name : null)
                textStyle: Theme.titleSmall
                elide: Text.ElideRight
            }
            ThemedText {
                text: "รหัสสถานพยาบาล: " + (box.hospcode ? box.hospcode.hospcode : "")
                textStyle: Theme.bodySmall
                color: Theme.secondaryText
            }
        }
        CheckBox {
            objectName: "hospcodeCheck:" + box.position
            checked: box.chosen
            onToggled: box.controller.setHospcode(box.position, checked)
        }
    }
}
