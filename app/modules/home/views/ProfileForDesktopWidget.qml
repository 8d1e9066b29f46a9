import QtQuick
import QtQuick.Layouts
import Ovu

// The signed-in user's card: avatar, Thai display name, hospital codes.
Item {
    id: card

    property var user

    objectName: "profileCard"
    implicitWidth: Math.max(220, row.implicitWidth + 32)
    implicitHeight: row.implicitHeight + 32

    CardShadow {
        card: face
        blur: 16
        verticalOffset: 4
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: 12
        color: Theme.primaryBackground
    }
    // A tap on the card only takes the keyboard focus away.
    TapHandler {
        onTapped: card.forceActiveFocus()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        AvatarWidget {
            size: 40
            source: card.user && card.user.displayNameEn ? UiUtils.personAvatar(card.user.displayNameEn) : ""
        }
        ColumnLayout {
            spacing: 2
            ThemedText {
                objectName: "profileName"
                text: card.user && card.user.displayNameTh ? card.user.displayNameTh : "-"
                textStyle: Theme.titleSmall
            }
            ThemedText {
                objectName: "profileHospitals"
                text: card.user && card.user.hospitalCodes && card.user.hospitalCodes.length > 0
                      ? card.user.hospitalCodes.join(",") : "-"
                textStyle: Theme.labelMedium
            }
        }
    }
}
