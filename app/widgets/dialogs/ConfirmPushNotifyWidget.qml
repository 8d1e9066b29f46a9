import QtQuick
import Ovu

// Asks before a notice goes out; confirm sends it and answers whether the backend took it.
ConfirmCardDialog {
    id: dialog

    objectName: "ConfirmPushNotifyWidget"
    message: "ยืนยันข้อมูลการส่งแจ้งเตือนหรือไม่ ?"
    detail: "เมื่อดำเนินการแล้วไม่สามารถแก้ไขได้"
    confirmText: "ยืนยัน"
    confirmAction: () => Controllers.pushNotify.confirmSend()

    LottieAnimation {
        objectName: "confirmAnimation"
        width: 160
        height: 160
        source: "qrc:/assets/lotties/confirm_push_notify.json"
    }
}
