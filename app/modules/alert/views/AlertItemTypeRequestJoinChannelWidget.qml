import QtQuick
import Ovu

// The row of a join request for one of the user's channels: approve and decline while undecided,
// then the one grey button of the decision, which does nothing.
AlertItemBase {
    id: request

    readonly property bool approved: row !== null && row.isAccepted === true
    readonly property bool declined: row !== null && row.isAccepted === false

    ActionButtonWidget {
        objectName: "alertApprove"
        visible: !request.declined
        implicitHeight: 32
        textSize: 14
        label: request.approved ? "อนุมัติแล้ว" : "อนุมัติ"
        fillColor: request.approved ? Theme.disabled : Theme.primary
        pressAction: () => request.row.controller.pressApproveJoin(request.row.alertId)
    }
    ActionButtonWidget {
        objectName: "alertDeclineRequest"
        visible: !request.approved
        implicitHeight: 32
        textSize: 14
        label: request.declined ? "ปฎิเสธแล้ว" : "ปฎิเสธ"
        fillColor: request.declined ? Theme.disabled : Theme.errorFill
        pressAction: () => request.row.controller.pressDeclineApproveJoin(request.row.alertId)
    }
}
