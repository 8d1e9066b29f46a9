import QtQuick
import Ovu

// The row of an invitation: join (or "awaiting approval" once asked) and decline; joined and declined
// ones keep one grey button. A tap opens the channel once joined.
AlertItemBase {
    id: invite

    readonly property bool joined: row !== null && row.isSubscribed === true
    readonly property bool declined: row !== null && row.isSubscribed === false

    tappable: joined

    ActionButtonWidget {
        objectName: "alertJoin"
        visible: !invite.declined
        implicitHeight: 32
        textSize: 14
        label: invite.joined ? "เข้าร่วมแล้ว"
               : invite.row && invite.row.isReqApprove && invite.row.isAccepted === true ? "รออนุมัติ" : "เข้าร่วม"
        fillColor: invite.joined ? Theme.disabled : Theme.primary
        pressAction: () => invite.row.controller.pressJoin(invite.row.alertId)
    }
    ActionButtonWidget {
        objectName: "alertDecline"
        visible: !invite.joined
        implicitHeight: 32
        textSize: 14
        label: invite.declined ? "ปฎิเสธแล้ว" : "ปฎิเสธ"
        fillColor: invite.declined ? Theme.disabled : Theme.errorFill
        showLoadingIndicator: false
        pressAction: () => invite.row.controller.pressDecline(invite.row.alertId)
    }
}
