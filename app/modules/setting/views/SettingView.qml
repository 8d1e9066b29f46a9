import QtQuick
import Ovu

PlaceholderPage {
    heading: "SettingView"
}
