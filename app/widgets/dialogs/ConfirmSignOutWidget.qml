import QtQuick
import Ovu

// Asks before the user is signed out: confirm answers true, cancel or a tap outside false or nothing.
ConfirmCardDialog {
    id: dialog

    /// The configured animation; ours plays when it cannot be fetched in time.
    property url animationUrl

    objectName: "ConfirmSignOutWidget"
    message: "คุณต้องการออกจากระบบหรือไม่ ?"
    confirmText: "ยืนยัน"
    // Shown at once, without an opening animation.
    enter: null

    LottieAnimation {
        objectName: "signOutAnimation"
        width: 124
        height: 124
        source: String(dialog.animationUrl) !== "" ? dialog.animationUrl : fallbackSource
        fallbackSource: "qrc:/assets/lotties/sign_out.json"
    }
}
