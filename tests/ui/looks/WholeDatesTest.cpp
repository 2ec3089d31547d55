#include "ui/joblist/JobListFixture.h"

#include "support/CutTexts.h"
#include "support/DrawnTexts.h"
#include "ui/common/ProgramFont.h"
#include "ui/orderdetail/OrderDetailPanel.h"
#include "ui/wizard/FormJobWizzard.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <gtest/gtest.h>

// Dates in the user's locale are whole wherever they are shown: the detail labels, the job
// wizard and the calendar's date line; the list's date columns show them whole or, where the
// column is too narrow, shortened with an ellipsis.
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

TEST_F(WholeDates, EveryDateIsWholeOrShortenedVisiblyWithItsWholeTextAsToolTip)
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

        // The list's two date columns, as drawn: whole, or ended by an ellipsis where the
        // column of its designed width cannot hold the text (the tool tip holds it whole).
        OrderListBox* list = List();
        const int release = list->SevenColumns() ? 4 : 3;
        const QStringList cells = vt::test::CutCells(list, {release, release + 1});
        EXPECT_TRUE(cells.isEmpty()) << cells.join(QLatin1Char('\n')).toStdString();
        int dates = 0;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            for (int column : {release, release + 1}) {
                const QModelIndex index = list->model()->index(row, column);
                if (index.data().toString() == QLatin1String("-"))
                    continue;
                ++dates;
                EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), index.data().toString());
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
