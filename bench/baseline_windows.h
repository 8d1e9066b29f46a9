#pragma once

#include <QByteArray>

// The baselines the benchmarks measure the client against.
enum class BaselineWindow {
    // An empty Qt Quick window.
    Empty,
    // A window of a few standard Qt Quick Controls: what any screen made of them starts from (the
    // toolkit's style and types loaded), nothing of ours.
    Controls,
    // A plain Qt Quick window (no Controls) of twenty rows, each a round avatar-sized circle and a
    // line of Thai text, as the followed-channel list shows them: what any screen of Thai text costs
    // (a font, Thai shaping and line breaking), nothing of ours.
    ThaiText,
};

inline QByteArray baselineWindowQml(BaselineWindow kind) {
    switch (kind) {
    case BaselineWindow::Controls:
        return "import QtQuick\nimport QtQuick.Controls\n"
               "ApplicationWindow { width: 1040; height: 800; visible: true\n"
               "  StackView { anchors.fill: parent }\n"
               "  Column { Button { text: \"OK\" } TextField {} Switch {} BusyIndicator {} }\n}\n";
    case BaselineWindow::ThaiText:
        return "import QtQuick\n"
               "Window { width: 1040; height: 800; visible: true\n"
               "  Column { spacing: 4\n"
               "    Repeater { model: 20\n"
               "      Row { spacing: 8\n"
               "        Rectangle { width: 40; height: 40; radius: 20; color: \"#D6E4F0\" }\n"
               "        Text { text: \"กลุ่มข่าวสาร \" + index + \" แจ้ง ประชุมประจำเดือน วันศุกร์นี้\";"
               " font.pixelSize: 14 + index % 3 * 2 } } } }\n}\n";
    case BaselineWindow::Empty:
        break;
    }
    return "import QtQuick\nWindow { width: 1040; height: 800; visible: true }\n";
}
