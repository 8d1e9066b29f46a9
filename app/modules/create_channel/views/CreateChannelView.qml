import QtQuick
import Ovu

PlaceholderPage {
    heading: "CreateChannelView"
}
