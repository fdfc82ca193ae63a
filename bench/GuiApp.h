#pragma once

#include <QApplication>

namespace dorvelle::bench {

// Drawing needs an application object (fonts, palette). Made on first use, offscreen unless the
// environment names a platform.
inline QApplication& guiApp() {
    static int argc = 1;
    static char name[] = "dorvelle_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication app(argc, argv);
    return app;
}

} // namespace dorvelle::bench
