#include "JobListFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using SearchFieldText = JobListFixture;

// A pasted control character could never be sent: the search field drops it as the order's
// fields do, and the search goes out with what the field shows, without a word about loading.
TEST_F(SearchFieldText, PastedControlCharactersAreDroppedAndTheSearchGoesOut)
{
    LogInAs("bergmann");
    QApplication::setActiveWindow(Window());
    QLineEdit* field = Panel()->tfSearchField();
    field->clear();
    field->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("Tasch\x01"
                                                         "en\x1b") +
                                          QChar(0xFFFE));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("Taschen"));

    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(Requests("GetOrdersBySearchStringCustomerID").size(), 1);
    EXPECT_EQ(List()->RowCount(), 1) << "the search found the order";
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.value(0).text.toStdString();
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

} // namespace
