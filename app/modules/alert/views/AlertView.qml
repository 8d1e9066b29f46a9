import QtQuick
import Ovu

PlaceholderPage {
    heading: "AlertView"
}
