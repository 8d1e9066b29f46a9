pragma Singleton
import QtQuick

// The colour and type tokens of the one light palette. Every style is Sarabun with letter spacing 0;
// the three device sizes share the same styles.
QtObject {
    readonly property color primary: "#205295"
    readonly property color secondary: "#4273B5"
    readonly property color tertiary: "#F48535"
    readonly property color alternate: "#E0E3E7"
    readonly property color primaryText: "#1F1F1F"
    readonly property color secondaryText: "#808080"
    readonly property color primaryBackground: "#FFFFFF"
    readonly property color secondaryBackground: "#D9D9D9"
    readonly property color success: "#23B63F"
    readonly property color error: "#FF4343"
    readonly property color info: "#FFFFFF"
    readonly property color desktopBG: "#DAEBFF"
    /// The ring around the control the keyboard is on: seen on white and on the primary blue.
    readonly property color focusRing: "#F48535"

    readonly property string family: "Sarabun"

    function style(size, weight, colour) {
        return { "family": family, "pixelSize": size, "weight": weight, "color": colour, "letterSpacing": 0 }
    }
    readonly property var titleLarge: style(20, Font.DemiBold, primaryText)
    readonly property var titleMedium: style(18, Font.DemiBold, primaryText)
    readonly property var titleSmall: style(16, Font.DemiBold, primaryText)
    readonly property var labelLarge: style(16, Font.Normal, secondaryText)
    readonly property var labelMedium: style(14, Font.Normal, secondaryText)
    readonly property var labelSmall: style(12, Font.Normal, secondaryText)
    readonly property var bodyLarge: style(16, Font.Normal, primaryText)
    readonly property var bodyMedium: style(14, Font.Normal, primaryText)
    readonly property var bodySmall: style(12, Font.Normal, primaryText)
}
