#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

// The program's own message boxes as the user sees them on the screen.
namespace vt::test {

// The message box shown whose text holds `text`; null when none is.
inline QMessageBox* MessageOnScreen(const QString& text)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text().contains(text))
            return box;
    return nullptr;
}

// Its OK button (its only one), for the user's click.
inline QPushButton* OkOf(QMessageBox* box)
{
    return box ? box->findChild<QPushButton*>() : nullptr;
}

} // namespace vt::test
