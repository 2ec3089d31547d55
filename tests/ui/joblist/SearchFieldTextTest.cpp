#include "JobListFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using SearchFieldText = JobListFixture;

// A pasted control character could never be sent, and a tab or line end would be searched for
// unseen: the one-line search field drops them, and the search goes out with what the field
// shows, without a word about loading.
TEST_F(SearchFieldText, PastedControlCharactersAndLineEndsAreDroppedAndTheSearchGoesOut)
{
    LogInAs("bergmann");
    QApplication::setActiveWindow(Window());
    QLineEdit* field = Panel()->tfSearchField();
    field->clear();
    field->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("\tTasch\x01"
                                                         "en\x1b") +
                                          QChar(0xFFFE) + QStringLiteral("\r\n"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("Taschen"));

    QTest::keyClick(field, Qt::Key_Return);
    const QList<FakeLogEntry> searches = Requests("GetOrdersBySearchStringCustomerID");
    ASSERT_EQ(searches.size(), 1);
    const QByteArray body = searches[0].body;
    const qsizetype start = body.indexOf('>', body.indexOf("<searchString")) + 1;
    EXPECT_EQ(body.mid(start, body.indexOf("</searchString") - start), "%Taschen%")
        << "the text sent, in the search's wildcards";
    EXPECT_EQ(List()->RowCount(), 1) << "the search found the order";
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.value(0).text.toStdString();
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

} // namespace
