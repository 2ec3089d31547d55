#include "ui/common/QtMessageDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Texts may carry Windows or old Mac line ends; the box wants "\n".
QString ForDisplay(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QMessageBox::Icon ToQt(MessageBoxSpec::Icon icon)
{
    switch (icon) {
    case MessageBoxSpec::Icon::Information:
        return QMessageBox::Information;
    case MessageBoxSpec::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBoxSpec::Icon::Critical:
        return QMessageBox::Critical;
    case MessageBoxSpec::Icon::Question:
        return QMessageBox::Question;
    case MessageBoxSpec::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int QtMessageDialog::Show(const MessageBoxSpec& spec)
{
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(ToQt(spec.icon));
    box.setWindowTitle(spec.title.isEmpty() ? QApplication::applicationDisplayName() : spec.title);
    box.setText(ForDisplay(spec.text));
    if (!spec.explanation.isEmpty())
        box.setInformativeText(ForDisplay(spec.explanation));

    const QStringList captions = spec.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : spec.buttons;
    QList<QPushButton*> buttons;
    // One role for all keeps the buttons in the order given.
    for (const QString& caption : captions)
        buttons.append(box.addButton(caption, QMessageBox::ActionRole));
    if (spec.defaultButton >= 0 && spec.defaultButton < buttons.size())
        box.setDefaultButton(buttons.at(spec.defaultButton));
    if (spec.cancelButton >= 0 && spec.cancelButton < buttons.size())
        box.setEscapeButton(buttons.at(spec.cancelButton));

    box.exec();
    const auto* clicked = box.clickedButton();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i) == clicked)
            return int(i);
    }
    return -1;
}
