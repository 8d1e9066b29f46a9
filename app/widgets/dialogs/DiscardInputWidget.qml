import QtQuick
import Ovu

// Asks before a sheet with typed or chosen input closes: keep editing answers false, discard true.
ConfirmCardDialog {
    objectName: "DiscardInputWidget"
    message: "ทิ้งสิ่งที่กรอกไว้หรือไม่ ?"
    detail: "ข้อความและรายการที่เลือกไว้ในหน้านี้จะหายไป"
    cancelText: "แก้ไขต่อ"
    confirmText: "ทิ้ง"
    confirmColor: Theme.errorFill

    AppIcon {
        objectName: "discardInput"
        symbol: "delete"
        size: 48
        color: Theme.error
    }
}
