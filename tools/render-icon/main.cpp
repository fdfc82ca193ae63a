// dorvelle-render-icon SVG SIZE OUT.png
//
// Draws the application icon at SIZE×SIZE pixels for the icon theme's fixed-size folders, at
// build time, so that only the SVG lives in the source tree.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Only an image is drawn: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = false;
    const int size = args.size() == 3 ? args[1].toInt(&ok) : 0;
    if (!ok || size < 1 || size > 1024) {
        std::fprintf(stderr, "usage: dorvelle-render-icon SVG SIZE OUT.png\n");
        return 2;
    }
    QSvgRenderer renderer(args[0]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "dorvelle-render-icon: %s is not a readable SVG\n",
                     qPrintable(args[0]));
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    if (!image.save(args[2], "PNG")) {
        std::fprintf(stderr, "dorvelle-render-icon: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
