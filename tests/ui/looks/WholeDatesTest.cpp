#include "ui/joblist/JobListFixture.h"

#include "support/CutTexts.h"
#include "ui/common/ProgramFont.h"
#include "ui/joblist/OrderListDelegate.h"
#include "ui/joblist/OrderListModel.h"
#include "ui/orderdetail/OrderDetailPanel.h"
#include "ui/wizard/FormJobWizzard.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <gtest/gtest.h>

// Dates in the user's locale are whole wherever they are shown: the list columns, the detail
// labels, the job wizard and the calendar's date line.
namespace {

using vt::test::CutTexts;

const char* const kLocales[] = {"C", "de_DE", "en_US", "pt_PT"};

class WholeDates : public JobListFixture {
  protected:
    void TearDown() override
    {
        QLocale::setDefault(before);
        JobListFixture::TearDown();
    }
    const QLocale before;
};

TEST_F(WholeDates, EveryDateIsWholeOrToTheMinuteWithItsWholeTextAsToolTip)
{
    FormJobList* window = LogInAs(QStringLiteral("harbor"));
    ASSERT_NE(window, nullptr);
    window->show();
    for (const char* name : kLocales) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // The rows are written anew in the locale.
        window->OrderDetailPanel1_ShowJobList(nullptr);
        Panel()->GetOrdersFromServer();

        // The list's two date columns, as the delegate paints them.
        OrderListBox* list = List();
        auto* delegate = qobject_cast<OrderListDelegate*>(list->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        int dates = 0;
        for (int column = 0; column < list->model()->columnCount(); ++column) {
            const QString header = list->model()->headerData(column, Qt::Horizontal).toString();
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex index = list->model()->index(row, column);
                if (!index.data(OrderListModel::ToMinuteRole).isValid())
                    continue;
                const QString whole = index.data(Qt::DisplayRole).toString();
                if (whole == QLatin1String("-"))
                    continue;
                ++dates;
                QStyleOptionViewItem option;
                option.initFrom(list);
                option.rect = list->visualRect(index);
                option.font = list->font();
                const QString shown = delegate->StyleFor(option, index).text;
                EXPECT_LE(QFontMetrics(list->font()).horizontalAdvance(shown),
                          option.rect.width() - 2 * margin)
                    << header.toStdString() << ": " << shown.toStdString();
                EXPECT_FALSE(shown.contains(QChar(0x2026))) << shown.toStdString();
                EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), whole);
                if (shown != whole) {
                    EXPECT_EQ(shown, index.data(OrderListModel::ToMinuteRole).toString());
                }
            }
        }
        EXPECT_GE(dates, 4) << "the sample's orders have release and delivery dates";

        // The detail area, an order's page with its READY folder, and the job wizard.
        List()->SetSelectedRowIndex(0);
        QStringList cut = CutTexts::In(window);
        const int ready = RowOf(QStringLiteral("4712"));
        ASSERT_GE(ready, 0);
        window->JobListPanel1_ShowOrderDetail(List()->RowOrder(ready));
        QApplication::processEvents();
        cut << CutTexts::In(window);
        window->WizzardOrder(Order::Create());
        QPointer<FormJobWizzard> wizard = FormJobWizzard::Open(*window);
        ASSERT_TRUE(wizard);
        cut << CutTexts::In(wizard);
        delete wizard;
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    }
}

// The calendar's date line: the date from x 8, the time right-aligned 10 pixels from the
// edge of the 150-pixel control, both bold at size 10; they never meet.
TEST(CalendarDateLine, DateAndTimeNeverOverlap)
{
    const QLocale before;
    const QFont bold = ProgramFont::Font(10, true);
    const QFontMetrics metrics(bold);
    const CustomDateTime widest(QDate(2026, 12, 28), QTime(23, 58));
    for (const char* name : kLocales) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const QString date = widest.ShortDate();
        const int timeLeft = 150 - metrics.horizontalAdvance(QStringLiteral("23:58")) - 10;
        EXPECT_LT(8 + metrics.horizontalAdvance(date) + 4, timeLeft) << name << " " << date.toStdString();
    }
    QLocale::setDefault(before);
}

} // namespace
