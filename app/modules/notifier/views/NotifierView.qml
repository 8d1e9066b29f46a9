import QtQuick
import Ovu

PlaceholderPage {
    heading: "NotifierView"
}
