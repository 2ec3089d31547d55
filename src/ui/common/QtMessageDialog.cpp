#include "ui/common/QtMessageDialog.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

// Texts may carry Windows or old Mac line ends; the box wants "\n".
QString ForDisplay(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QMessageBox::Icon ToQt(MessageBoxRequest::Icon icon)
{
    switch (icon) {
    case MessageBoxRequest::Icon::Information:
        return QMessageBox::Information;
    case MessageBoxRequest::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBoxRequest::Icon::Critical:
        return QMessageBox::Critical;
    case MessageBoxRequest::Icon::Question:
        return QMessageBox::Question;
    case MessageBoxRequest::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The program's face draws the marks of a capital (Ä, É) above its ascent, and a selectable
// label clips its text at the top of its first line, so that line would lose them. The text
// goes in a frame of its own with room above it for the highest mark (the label keeps the
// top margin of an inner frame only), its line ends and blanks kept.
QString WithRoomForMarks(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    const int above = -metrics.tightBoundingRect(QStringLiteral("ÄÖÜÂÁÀÃÊÉÍÓÔÕÚÇ")).top() - metrics.ascent();
    return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:%1px\"><tr>"
                          "<td style=\"white-space:pre-wrap\">%2</td></tr></table>")
        .arg(qMax(0, above))
        .arg(text.toHtmlEscaped());
}

// A message the program showed by itself over a modal window stays when that window goes unread
// under it: once the window hides (also as it is deleted, before its children go), the message
// leaves it and stays on the screen, as it was, until the user closes it.
class OutlivesItsWindow : public QObject {
  public:
    OutlivesItsWindow(QMessageBox* box, QWidget* window) : QObject(box), mBox(box)
    {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A spontaneous hide is the window being minimised: it is still there.
        if (event->type() == QEvent::Hide && !event->spontaneous() && watched == mBox->parentWidget()) {
            watched->removeEventFilter(this);
            const bool shown = mBox->isVisible();
            const QPoint at = mBox->pos();
            mBox->setParent(nullptr, mBox->windowFlags());
            if (shown) {
                mBox->move(at);
                mBox->show();
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QMessageBox* mBox;
};

} // namespace

int QtMessageDialog::Show(const MessageBoxRequest& request)
{
    // On the heap: the window the box belongs to may be deleted while the box waits, and it
    // takes its children with it. One that the program shows by itself belongs to no window the
    // user happens to be in (closing that window would take it away unread), only to the window
    // whose own task it reports on, or else to a modal window that runs, which would refuse its
    // clicks otherwise.
    auto* own = qobject_cast<QWidget*>(request.window);
    QWidget* parent = !request.unasked          ? QApplication::activeWindow()
                      : own && own->isVisible() ? own->window()
                                                : QApplication::activeModalWidget();
    const QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setIcon(ToQt(request.icon));
    box->setWindowTitle(request.title.isEmpty() ? QApplication::applicationDisplayName() : request.title);
    box->setTextFormat(Qt::RichText);
    box->setText(WithRoomForMarks(ForDisplay(request.text), box->font()));
    if (!request.explanation.isEmpty())
        box->setInformativeText(WithRoomForMarks(ForDisplay(request.explanation), box->font()));

    const QStringList captions =
        request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    QList<QPushButton*> buttons;
    // One role for all keeps the buttons in the order given.
    for (const QString& caption : captions)
        buttons.append(box->addButton(caption, QMessageBox::ActionRole));
    if (request.defaultButton >= 0 && request.defaultButton < buttons.size())
        box->setDefaultButton(buttons.at(request.defaultButton));
    if (request.cancelButton >= 0 && request.cancelButton < buttons.size())
        box->setEscapeButton(buttons.at(request.cancelButton));

    if (request.unasked) {
        // Not modal: a modal box would take the window the user types in out of use.
        box->setWindowModality(Qt::NonModal);
        QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
        if (parent)
            new OutlivesItsWindow(box, parent);
        box->show();
        return -1;
    }
    box->exec();
    // Gone with its window: nobody chose, which is what the cancel button says.
    if (!box)
        return request.cancelButton >= 0 && request.cancelButton < buttons.size() ? request.cancelButton : -1;
    const auto* clicked = box->clickedButton();
    int answer = -1;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i) == clicked)
            answer = int(i);
    }
    delete box.data();
    return answer;
}
