/*
 * Registers the embedded font files, collects their distinct family names and then sets the
 * application's default font; a file that fails is logged and skipped.
 */
#include "fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include "util/logging.h"

namespace kolvex::ui {

QStringList loadFonts()
{
    QStringList families;
    const QDir dir(QStringLiteral(":/kolvex/fonts"));
    const QStringList files = dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        qCInfo(lcFonts) << "no embedded fonts found";
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id < 0) {
            qCInfo(lcFonts).noquote() << QStringLiteral("could not load %1").arg(file);
            continue;
        }
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            // Several files can belong to one family, such as its regular and bold faces, so the
            // name is kept once.
            if (!families.contains(family))
                families.append(family);
        }
    }

    QFont font(QString::fromLatin1(textFontFamily));
    // Carries over the current default's point size, so only the family changes.
    font.setPointSizeF(QGuiApplication::font().pointSizeF());
    QGuiApplication::setFont(font);
    return families;
}

}  // namespace kolvex::ui
