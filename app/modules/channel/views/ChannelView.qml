import QtQuick
import Ovu

PlaceholderPage {
    heading: "ChannelView"
}
