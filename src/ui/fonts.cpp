#include "fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdio>

namespace kolvex::ui {

QStringList loadFonts()
{
    QStringList families;
    const QDir dir(QStringLiteral(":/kolvex/fonts"));
    const QStringList files = dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        std::printf("[Fonts] no embedded fonts found\n");
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id < 0) {
            std::printf("[Fonts] could not load %s\n", qPrintable(file));
            continue;
        }
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family))
                families.append(family);
        }
    }
    std::fflush(stdout);

    QFont font(QString::fromLatin1(textFontFamily));
    font.setPointSizeF(QGuiApplication::font().pointSizeF());
    QGuiApplication::setFont(font);
    return families;
}

}  // namespace kolvex::ui
