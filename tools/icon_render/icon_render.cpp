// Renders the program's scalable icon into the PNG sizes of the desktop icon theme.
// Usage: pennora_icon_render <icon.svg> <output folder> <size>...
// Writes <output folder>/<size>.png for every size (a square of that many pixels).

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

// Loads the SVG once, then checks, draws and saves one size at a time, so a bad size or failed
// write ends the run with the earlier files left in place. It returns 2 for wrong arguments and 1
// for a file or folder it cannot use.
int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: pennora_icon_render <icon.svg> <output folder> <size>...\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "pennora_icon_render: %s is not a readable SVG file\n", argv[1]);
        return 1;
    }
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "pennora_icon_render: cannot create %s\n", argv[2]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        // The whole argument must be a number: "48px" leaves ok false, while 0 and 4097 parse but
        // fail the range test.
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 4096) {
            std::fprintf(stderr, "pennora_icon_render: %s is not a size from 1 to 4096\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, so whatever the drawing leaves uncovered must be
        // cleared first.
        image.fill(Qt::transparent);
        {
            // The painter's scope ends before the save, so painting on the image has finished by
            // then.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QString file = out.filePath(QString::number(size) + QStringLiteral(".png"));
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "pennora_icon_render: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
