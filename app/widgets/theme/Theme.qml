pragma Singleton
import QtQuick
import Ovu

// The colour and type tokens, in a light and a dark set. Every style is Sarabun with letter spacing
// 0; the three device sizes share the same styles.
//
// The dark set keeps the hues of the light one; every text colour in it reads at WCAG AA (4.5:1) on
// the surfaces it is drawn on, and icons and borders at 3:1. Screens name tokens, never colours:
// a colour written in a screen would stay light in the dark.
QtObject {
    readonly property bool dark: Appearance.dark

    // Fills: the brand blue of the side bar, headers and buttons (white text on it).
    readonly property color primary: dark ? "#1F4F8F" : "#205295"
    // The brand blue as text, icons and outlines on a page.
    readonly property color accent: dark ? "#8DB4EA" : "#205295"
    readonly property color secondary: dark ? "#7FA6DE" : "#4273B5"
    // The lighter blue as a fill under white icons (the side bar's chosen entry).
    readonly property color secondaryFill: dark ? "#3A68A8" : "#4273B5"
    readonly property color tertiary: "#F48535"
    readonly property color alternate: dark ? "#2C333C" : "#E0E3E7"
    readonly property color primaryText: dark ? "#E6E9ED" : "#1F1F1F"
    readonly property color secondaryText: dark ? "#A3ABB5" : "#808080"
    readonly property color primaryBackground: dark ? "#161B22" : "#FFFFFF"
    readonly property color secondaryBackground: dark ? "#3A424C" : "#D9D9D9"
    readonly property color success: dark ? "#3CC95A" : "#23B63F"
    readonly property color error: dark ? "#FF6B6B" : "#FF4343"
    // Text and icons on the brand fills: white in both.
    readonly property color info: "#FFFFFF"
    readonly property color desktopBG: dark ? "#0E1520" : "#DAEBFF"
    /// The ring around the control the keyboard is on: seen on the page and on the primary blue.
    readonly property color focusRing: dark ? "#F7A064" : "#F48535"

    // Surfaces: cards, sheets and dialogs; grey panels; the lightest placeholders.
    readonly property color surface: dark ? "#1E242C" : "#FFFFFF"
    readonly property color surfaceMuted: dark ? "#252C35" : "#F5F5F5"
    readonly property color surfaceSubtle: dark ? "#1B2027" : "#FAFAFA"
    readonly property color unreadBackground: dark ? "#232A33" : "#F6F6F6"
    readonly property color channelBackground: dark ? "#12171E" : "#E9EEF4"
    readonly property color settingCard: dark ? "#1E242C" : "#F5F8FC"
    readonly property color settingCardBorder: dark ? "#2E353F" : "#E3EAF3"
    // Lines between rows and around menus.
    readonly property color hairline: dark ? "#2A3139" : "#EEEEEE"
    readonly property color menuLine: dark ? "#333B45" : "#E5E7EB"
    readonly property color hover: dark ? "#2A3038" : "#F3F4F6"
    readonly property color toolHover: dark ? "#2A3038" : "#EEF2F7"
    // Rows and text the user chose.
    readonly property color selected: dark ? "#1C3352" : "#E3F2FD"
    readonly property color selectedStrong: dark ? "#203E66" : "#BBDEFB"
    readonly property color primaryTint: dark ? Qt.rgba(0x8D / 255, 0xB4 / 255, 0xEA / 255, 0.14)
                                              : Qt.rgba(0x20 / 255, 0x52 / 255, 0x95 / 255, 0.1)
    readonly property color tint: dark ? "#22324A" : "#E8EEF6"
    readonly property color tintStrong: dark ? "#263A57" : "#DDE9FF"
    readonly property color tintTag: dark ? "#22324A" : "#E3EDFA"
    readonly property color tertiaryTint: dark ? "#3A2A1C" : "#FFF3E6"
    readonly property color tertiaryTintStrong: dark ? "#4A3320" : "#FFE6D2"
    readonly property color tertiaryTintHover: dark ? "#5A3D25" : "#FFD9BD"
    readonly property color disabled: dark ? "#4E5661" : "#BDBDBD"
    readonly property color shimmerBase: dark ? "#2A3038" : "#E0E0E0"
    readonly property color shimmerHighlight: dark ? "#353C45" : "#F5F5F5"
    // Icons drawn in the text's colour; the pressed and hovered shade over a tappable area.
    readonly property color icon: dark ? "#E6E9ED" : "#000000"
    readonly property color ink: dark ? "#FFFFFF" : "#000000"
    // Shadows, outlines, the dim behind dialogs and the round close buttons of sheets.
    readonly property color shadow: dark ? "#66000000" : "#33000000"
    readonly property color outline: dark ? "#33FFFFFF" : "#1F000000"
    readonly property color scrim: dark ? "#B3000000" : "#8A000000"
    readonly property color scrimLight: dark ? "#A6000000" : "#80000000"
    readonly property color closeButton: dark ? "#55FFFFFF" : "#651F1F1F"
    readonly property color closeButtonSmall: dark ? "#55FFFFFF" : "#33000000"
    readonly property color textShadow: "#40000000"
    // Behind the screens (seen only while one slides in) and behind a picture shown whole.
    readonly property color backdrop: "#000000"
    readonly property color previewBackdrop: "#F0101010"
    // Pictures drawn for a white page (transparent logos, notices' pictures, avatars) sit on this;
    // photographs of the backgrounds are dimmed by pictureDim.
    readonly property color pictureBacking: dark ? "#EEF1F5" : "transparent"
    readonly property color pictureDim: dark ? "#8C000000" : "transparent"
    // The links inside a notice.
    readonly property color link: dark ? "#8DB4EA" : "#0000FF"
    // The neutral greys of the sign-in card, placeholders and the title bar.
    readonly property color inkStrong: dark ? "#E6E9ED" : "#111827"
    readonly property color inkBody: dark ? "#D5DAE0" : "#1f2937"
    readonly property color inkMuted: dark ? "#A3ABB5" : "#6b7280"
    readonly property color inkFaint: dark ? "#8C95A1" : "#9ca3af"
    readonly property color titleBarIcon: dark ? "#C9CFD6" : "#374151"
    readonly property color titleBarHover: dark ? "#2E353F" : "#e5e7eb"
    readonly property color titleBarClose: "#e81123"
    // The Provider ID button's green.
    readonly property color providerGreen: dark ? "#5CCB8D" : "#1B7A47"
    readonly property color providerBorder: dark ? "#3DB577" : "#2E9E63"
    readonly property color providerHover: dark ? "#1A2A22" : "#f7fcf9"
    readonly property color providerDown: dark ? "#1E3328" : "#f0faf4"
    readonly property color errorHeader: "#F44336"
    // Fills under white text: the red of a refusing button, the unread badges by level, and the
    // orange of the send button (from start to end).
    readonly property color errorFill: dark ? "#C62828" : "#FF4343"
    readonly property color badgeNormal: dark ? "#1B7F36" : "#23B63F"
    readonly property color badgeMuted: dark ? "#5A6470" : "#9AA3AE"
    readonly property color badgeUrgent: dark ? "#C62828" : "#FF4343"
    readonly property color actionStart: dark ? "#B5561A" : "#F48535"
    readonly property color actionEnd: dark ? "#B85A1B" : "#F9A45C"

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
