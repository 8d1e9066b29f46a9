import QtQuick
import Ovu

PlaceholderPage {
    heading: "FeedView"
}
