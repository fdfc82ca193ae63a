// dorvelle-screenshots OUTDIR [NAME-PART...]
// Renders every registered surface (or those whose name contains one of the parts) to
// OUTDIR/<name>.png from fixed inputs: the same pictures on every machine.

#include "Surfaces.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLocale>

#include <cstdio>

using namespace dorvelle::screenshots;

int main(int argc, char** argv) {
    // Never a real display: pictures come out the same with or without a desktop session.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith(u'-')) {
        std::fprintf(stderr, "usage: dorvelle-screenshots OUTDIR [NAME-PART...]\n");
        return 2;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));

    const QString outDir = args.first();
    const QStringList filters = args.mid(1);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "dorvelle-screenshots: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    int written = 0;
    for (const Surface& surface : registeredSurfaces()) {
        const bool wanted = filters.isEmpty() ||
                            std::any_of(filters.cbegin(), filters.cend(),
                                        [&](const QString& f) { return surface.name.contains(f); });
        if (!wanted) {
            continue;
        }
        const QImage image = surface.render();
        const QString path = QDir(outDir).filePath(surface.name + QStringLiteral(".png"));
        if (image.isNull() || !image.save(path, "PNG", 0)) {
            std::fprintf(stderr, "dorvelle-screenshots: could not write %s\n", qPrintable(path));
            return 1;
        }
        ++written;
    }
    std::printf("%d pictures in %s\n", written, qPrintable(outDir));
    return written > 0 ? 0 : 1;
}
