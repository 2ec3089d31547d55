#include "ui/common/QtMessageDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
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
    request.text = QStringLiteral("first line\rsecond line\r\nthird line");
    request.buttons = {QStringLiteral("Replace"), QStringLiteral("Keep"), QStringLiteral("Cancel")};
    request.defaultButton = 0;
    request.cancelButton = 2;

    QStringList captions;
    QString shownText;
    WhenShown([&](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            captions << b->text();
        shownText = box->text();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Upload"));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Replace"));
        box->buttons().at(captions.indexOf(QStringLiteral("Keep")))->click();
    });
    QtMessageDialog dialog;
    EXPECT_EQ(dialog.Show(request), 1);
    EXPECT_EQ(captions, request.buttons);
    EXPECT_EQ(shownText, QStringLiteral("first line\nsecond line\nthird line"));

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
