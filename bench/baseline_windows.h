#pragma once

#include <QByteArray>

// The baselines the benchmarks measure the client against: an empty Qt Quick window, and a window of
// a few standard Qt Quick Controls (what any screen made of them starts from: the toolkit's style and
// types loaded, nothing of ours).
inline QByteArray baselineWindowQml(bool controls) {
    return controls ? "import QtQuick\nimport QtQuick.Controls\n"
                      "ApplicationWindow { width: 1040; height: 800; visible: true\n"
                      "  StackView { anchors.fill: parent }\n"
                      "  Column { Button { text: \"OK\" } TextField {} Switch {} BusyIndicator {} }\n}\n"
                    : "import QtQuick\nWindow { width: 1040; height: 800; visible: true }\n";
}
