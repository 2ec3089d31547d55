#include "ui/joblist/JobListFixture.h"

#include "common/FormResult.h"
#include "model/BaseCustomerRules.h"
#include "services/WebServices.h"
#include "settings/ProxySettings.h"
#include "settings/SharedPreferences.h"
#include "support/CutTexts.h"
#include "support/FormCalendarAnswer.h"
#include "ui/calendar/FormCalendar.h"
#include "ui/joblist/FormAutoLoginAlert.h"
#include "ui/login/FormLogin.h"
#include "ui/orderdetail/OrderDetailPanel.h"
#include "ui/settings/FormProxySettings.h"
#include "ui/wizard/FormJobWizzard.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

// Every window and panel, in each language, at its designed size: no caption, label, cue
// text or column header is cut, shortened or shrunk.
namespace {

using vt::test::CutTexts;

struct Language {
    const char* id;
    const char* user;  // a sample user whose customer speaks it
    QList<int> orders; // the user's orders, one of each state the sample has
};

const Language kLanguages[] = {
    {"de-DE", "bergmann", {4701, 4702, 4703, 4704, 4705, 4706}},
    {"en-US", "harbor", {4710, 4711, 4712, 4713}},
    {"pt-PT", "atlantico", {4714, 4715, 4716}},
};

class WholeTexts : public JobListFixture {
  protected:
    void TearDown() override
    {
        FormAutoLoginAlert::SetModalRunner({});
        delete FormLogin::Instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        JobListFixture::TearDown();
    }

    // The findings of a shown window, each prefixed with where the walk was.
    void Look(const QWidget* window, const QString& where, const QSet<QString>& small = {})
    {
        QApplication::processEvents();
        for (const QString& finding : CutTexts::In(window, small))
            found << where + QStringLiteral(": ") + finding;
    }

    void ShowOrder(const OrderPtr& order)
    {
        Window()->JobListPanel1_ShowOrderDetail(order);
        QApplication::processEvents();
    }

    OrderPtr OrderNumbered(int number)
    {
        const int row = RowOf(QString::number(number));
        EXPECT_GE(row, 0) << number;
        return row < 0 ? nullptr : List()->RowOrder(row);
    }

    // Findings less the texts that cannot fit their designed place in any face, each with its
    // reason: there the text is shortened and whole in the tool tip.
    QStringList Unexpected() const
    {
        // The Portuguese header of the 50-pixel quantity column (its text is the quantity
        // caption of the status line too): 51 pixels in a 42-pixel room, sorted or not.
        const auto known = [](const QString& f) {
            return f.startsWith(QLatin1String("pt-PT job list")) &&
                   f.contains(QRegularExpression(
                       QStringLiteral("QHeaderView section 2( \\(sorted\\))? \"Quantidade\"")));
        };
        QStringList out;
        for (const QString& f : found)
            if (!known(f))
                out << f;
        return out;
    }

    QStringList found;
};

TEST_F(WholeTexts, EveryWindowShowsItsTextsWholeInEveryLanguage)
{
    for (const Language& language : kLanguages) {
        const QString lang = QString::fromLatin1(language.id);
        SCOPED_TRACE(language.id);

        // The login window speaks the stored language.
        SharedPreferences().SetLanguageID(lang);
        FormLogin* login = FormLogin::Instance();
        login->show();
        Look(login, lang + " login");
        delete login;

        // The main window with the first order selected, so the detail area is filled.
        FormJobList* window = LogInAs(QLatin1String(language.user));
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(Globals::LanguageID(), lang);
        window->show();
        List()->SetSelectedRowIndex(0);
        Look(window, lang + " job list");
        // Each header as the sort column: the sort arrow takes none of the caption's room.
        for (int column = 0; column < List()->model()->columnCount(); ++column) {
            List()->SortBy(column, Qt::AscendingOrder);
            Look(List()->horizontalHeader(), lang + QStringLiteral(" job list sorted by %1").arg(column));
        }
        List()->SortBy(0, Qt::DescendingOrder);

        // The order detail page in each state the user's orders have, with the file browser.
        for (int number : language.orders) {
            const OrderPtr order = OrderNumbered(number);
            if (!order)
                continue;
            ShowOrder(order);
            Look(window, lang + QStringLiteral(" order %1 (%2)").arg(number).arg(order->Status()));
        }
        // A new order before it is saved, and a saved new one being changed.
        ShowOrder(Order::Create());
        Look(window, lang + " new order");
        ShowOrder(OrderNumbered(language.orders.first()));
        QTest::mouseClick(Window()->OrderDetailPanel1()->pbChange(), Qt::LeftButton);
        Look(window, lang + " order being changed");
        QTest::mouseClick(Window()->OrderDetailPanel1()->pbCancel(), Qt::LeftButton);

        // The delivery-date window.
        {
            FormCalendarAnswer answer(FormCalendarAnswer::Answer::Cancel,
                                      [&](FormCalendar& w) { Look(&w, lang + " delivery date"); });
            FormCalendar::ChooseDeliveryDate(OrderNumbered(language.orders.first()));
            EXPECT_EQ(answer.shown, 1);
        }

        // The question before a new job.
        FormAutoLoginAlert::SetModalRunner([&](FormAutoLoginAlert& w) {
            w.show();
            Look(&w, lang + " new-job question");
            w.close();
        });
        FormAutoLoginAlert::Instance()->INIT(std::make_shared<FormResult>(),
                                             QStringLiteral("Bergmann (BFG)"));
        FormAutoLoginAlert::SetModalRunner({});

        // The job wizard, folded and unfolded.
        window->WizzardOrder(Order::Create());
        QPointer<FormJobWizzard> wizard = FormJobWizzard::Open(*window);
        ASSERT_TRUE(wizard);
        Look(wizard, lang + " job wizard");
        delete wizard;

        // The proxy settings window.
        WebServices::GetProxySettingsList() = {std::make_shared<ProxySettings>()};
        bool looked = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* w = qobject_cast<FormProxySettings*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible() || looked)
                return;
            poll.stop();
            looked = true;
            Look(w, lang + " proxy settings");
            w->close();
        });
        poll.start();
        FormProxySettings::Init(WebServices::GetProxySettingsList());
        EXPECT_TRUE(looked);
        WebServices::GetProxySettingsList().clear();

        FormJobList::StopFollowingBaseCustomer();
        delete FormJobList::Existing();
        FormJobList::FollowBaseCustomer();
    }
    const QStringList cut = Unexpected();
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " texts are not whole:\n"
                               << cut.join(QLatin1Char('\n')).toStdString();
}

// The one caption that cannot be whole, the Portuguese header of the quantity column, ends in
// an ellipsis inside its column like every shortened text, sorted or not, instead of running
// over both of its edges.
TEST_F(WholeTexts, TheHeaderThatCannotBeWholeEndsInAnEllipsis)
{
    FormJobList* window = LogInAs(QStringLiteral("atlantico"));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Globals::LanguageID(), QStringLiteral("pt-PT"));
    window->show();
    QHeaderView* header = List()->horizontalHeader();
    const QString caption = List()->model()->headerData(2, Qt::Horizontal).toString();
    ASSERT_EQ(caption, QStringLiteral("Quantidade"));
    EXPECT_EQ(header->model()->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), caption);
    for (const int sortedBy : {0, 2}) {
        SCOPED_TRACE(sortedBy);
        List()->SortBy(sortedBy, Qt::AscendingOrder);
        QApplication::processEvents();
        // Where the header draws the caption, by the style in use.
        QStyleOptionHeader option;
        option.initFrom(header);
        option.state |= QStyle::State_Horizontal;
        option.section = 2;
        option.text = caption;
        option.rect = QRect(header->sectionViewportPosition(2), 0, header->sectionSize(2), header->height());
        option.textAlignment = header->defaultAlignment();
        if (sortedBy == 2)
            option.sortIndicator = QStyleOptionHeader::SortDown;
        const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        // The caption's ink, below the sort arrow: a text run over the room's edges is cut off
        // exactly there.
        const QImage picture = header->grab().toImage();
        int first = -1, last = -1;
        for (int x = room.left(); x <= room.right(); ++x)
            for (int y = 7; y < picture.height() - 2; ++y)
                if (qGray(picture.pixel(x, y)) < 128) {
                    first = first < 0 ? x : first;
                    last = x;
                }
        ASSERT_GE(first, 0) << "no caption drawn";
        EXPECT_GT(first, room.left()) << "the caption starts whole inside its room";
        EXPECT_LT(last, room.right()) << "and ends inside it";
        EXPECT_LT(last - first + 1, QFontMetrics(header->font()).horizontalAdvance(caption)) << "shortened";
    }
}

} // namespace
