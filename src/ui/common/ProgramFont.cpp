#include "ui/common/ProgramFont.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>

QStringList ProgramFont::DefaultFiles()
{
    // Not Wine's tahomabd.ttf: its bold glyphs are drawn hardly heavier than the regular
    // ones. Bold is made from the regular face instead, which reads as bold and is no wider.
    return {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")};
}

void ProgramFont::Install()
{
    Install(DefaultFiles());
}

void ProgramFont::Install(const QStringList& files)
{
    for (const QString& file : files)
        if (QFile::exists(file))
            QFontDatabase::addApplicationFont(file);
    QFont font = QApplication::font();
    if (QFontDatabase::hasFamily(Family))
        font.setFamilies({Family});
    font.setPixelSize(DefaultSize);
    QApplication::setFont(font);
}

QFont ProgramFont::Font(int size, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}
