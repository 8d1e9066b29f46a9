import QtQuick
import Ovu

PlaceholderPage {
    heading: "SignInView"
}
