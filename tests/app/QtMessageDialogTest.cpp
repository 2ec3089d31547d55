#include "ui/common/QtMessageDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Acts on the box once it is up, from inside its own event loop.
void WhenShown(const std::function<void(QMessageBox*)>& act)
{
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        act(box);
    });
}

TEST(QtMessageDialogTest, AnswersTheIndexOfTheChosenButton)
{
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.title = QStringLiteral("Upload");
    request.text = QStringLiteral("first line\rsecond line\r\nthird <b>line</b> &amp;  more");
    request.buttons = {QStringLiteral("Replace"), QStringLiteral("Keep"), QStringLiteral("Cancel")};
    request.defaultButton = 0;
    request.cancelButton = 2;

    QStringList captions;
    QString shownText;
    WhenShown([&](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            captions << b->text();
        // What the box shows, as a user reads it.
        QTextDocument shown;
        shown.setHtml(box->text());
        shownText = shown.toPlainText().trimmed(); // the frame around the text stands on lines of its own
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Upload"));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Replace"));
        box->buttons().at(captions.indexOf(QStringLiteral("Keep")))->click();
    });
    QtMessageDialog dialog;
    EXPECT_EQ(dialog.Show(request), 1);
    EXPECT_EQ(captions, request.buttons);
    EXPECT_EQ(shownText, QStringLiteral("first line\nsecond line\nthird <b>line</b> &amp;  more"))
        << "line ends become the box's, and the text is shown as it is, markup and blanks included";

    WhenShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(dialog.Show(request), 2) << "Escape answers the cancel button";
}

TEST(QtMessageDialogTest, PlainMessageHasOneOkButton)
{
    MessageBoxRequest request;
    request.text = QStringLiteral("done");
    int buttons = 0;
    WhenShown([&](QMessageBox* box) {
        buttons = int(box->buttons().size());
        box->buttons().first()->click();
    });
    EXPECT_EQ(QtMessageDialog().Show(request), 0);
    EXPECT_EQ(buttons, 1);
}

// The window a box belongs to is deleted while the box waits (a deferred delete that its
// event loop delivers): the box goes with it and the answer is the cancel button's.
TEST(QtMessageDialogTest, ABoxWhoseWindowGoesAnswersCancel)
{
    QPointer<QWidget> window = new QWidget;
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    MessageBoxRequest request;
    request.text = QStringLiteral("Replace the file?");
    request.buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel")};
    request.defaultButton = 0;
    request.cancelButton = 1;
    bool belongsToWindow = false;
    WhenShown([&](QMessageBox* box) {
        belongsToWindow = box->parentWidget() == window;
        window->deleteLater();
    });
    EXPECT_EQ(QtMessageDialog().Show(request), 1);
    EXPECT_TRUE(belongsToWindow);
    EXPECT_TRUE(window.isNull());
}

} // namespace

namespace {

// Where a picture is drawn on: the first and last rows and columns whose pixels differ from
// the top-right corner (the background), within the columns [fromColumn, fromColumn + columns).
struct Ink {
    int top = -1, bottom = -1, left = -1, right = -1;
};
Ink InkOf(const QImage& picture, int fromColumn = 0, int columns = -1)
{
    const QRgb background = picture.pixel(picture.width() - 1, 0);
    Ink ink;
    const int end = columns < 0 ? picture.width() : qMin(picture.width(), fromColumn + columns);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = fromColumn; x < end; ++x) {
            if (qAbs(qGray(picture.pixel(x, y)) - qGray(background)) < 64)
                continue;
            if (ink.top < 0)
                ink.top = y;
            ink.bottom = y;
            if (ink.left < 0 || x < ink.left)
                ink.left = x;
            ink.right = qMax(ink.right, x);
        }
    return ink;
}

// The program's face draws the dots and accents of a capital above its ascent: a message
// whose first line starts with one shows the capital whole, as high as the same letter drawn
// with room all around, not cut to the plain letter ("Anderung").
TEST(QtMessageDialogLooks, AFirstLineThatStartsWithACapitalUmlautIsWhole)
{
    // One line each: the capital's columns hold nothing else.
    const QString texts[] = {QStringLiteral("Änderung nicht möglich."), QStringLiteral("Über den Dienst"),
                             QStringLiteral("Éxito")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        MessageBoxRequest request;
        request.icon = MessageBoxRequest::Icon::Warning;
        request.text = text;
        QImage shown;
        QFont font;
        WhenShown([&](QMessageBox* box) {
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            shown = label->grab().toImage();
            font = label->font();
            box->buttons().first()->click();
        });
        QtMessageDialog().Show(request);
        ASSERT_FALSE(shown.isNull());
        // The capital alone, drawn with room all around.
        const QFontMetrics metrics(font);
        QImage alone(metrics.horizontalAdvance(text.left(1)) + 20, metrics.height() * 3,
                     QImage::Format_ARGB32);
        alone.fill(Qt::white);
        {
            QPainter painter(&alone);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(10, metrics.height() * 2, text.left(1));
        }
        const Ink capital = InkOf(alone);
        ASSERT_GE(capital.top, 0);
        const Ink whole = InkOf(shown);
        ASSERT_GE(whole.left, 0) << "no text drawn";
        const Ink drawn = InkOf(shown, whole.left, capital.right - capital.left + 1);
        EXPECT_EQ(drawn.bottom - drawn.top, capital.bottom - capital.top)
            << "the capital is drawn " << drawn.bottom - drawn.top + 1 << " rows high, whole it is "
            << capital.bottom - capital.top + 1;
    }
}

} // namespace
