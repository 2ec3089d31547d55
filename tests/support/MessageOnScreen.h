#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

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

// The message is on the screen with its text until the user's click on its OK closes it.
inline void ExpectShownUntilOk(const QPointer<QMessageBox>& box, const QString& text)
{
    ASSERT_FALSE(box.isNull()) << "the message went with the window under it, unread";
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains(text));
    QPushButton* ok = box->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 60000)) << "OK closed the message";
}

} // namespace vt::test
