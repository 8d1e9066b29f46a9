import QtQuick
import Ovu

PlaceholderPage {
    heading: "HomeView"
}
