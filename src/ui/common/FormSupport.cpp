#include "ui/common/FormSupport.h"

#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QApplication>
#include <QWidget>

namespace FormSupport {

QString DisplayText(const QString& key)
{
    return TextDictionary::ForDisplay(Globals::TextItems().GetText(key));
}

QFont SystemFont(int points, bool bold)
{
    QFont font = QApplication::font();
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

QWidget* MainWindow()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows)
        if (widget->objectName() == QLatin1String("FormJobList"))
            return widget;
    return nullptr;
}

} // namespace FormSupport
