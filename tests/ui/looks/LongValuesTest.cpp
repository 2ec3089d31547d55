#include "ui/joblist/JobListFixture.h"

#include "ui/common/TextRoom.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <gtest/gtest.h>

// Values of any length in one-line places: an order's name and its info in the job list's
// detail area, and the name on the order's page. They stay on their line, with descenders,
// shortened with an ellipsis where too wide and whole in the tool tip.
namespace {

class LongValues : public JobListFixture {
  protected:
    // Checks what a user sees in a one-line label: the text (whole or shortened), fitting
    // across and down, and the tool tip holding the whole text where it is shortened.
    static void ExpectOneLine(const QLabel* label, const QString& whole, bool shortened)
    {
        SCOPED_TRACE(label->objectName().toStdString());
        const QFontMetrics metrics(label->font());
        const QRect room = TextRoom::Of(label);
        EXPECT_FALSE(label->text().contains(QLatin1Char('\n')));
        EXPECT_LE(metrics.horizontalAdvance(label->text()), room.width()) << label->text().toStdString();
        EXPECT_LE(metrics.height(), room.height()) << "descenders show";
        if (shortened) {
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
            EXPECT_EQ(label->toolTip(), whole);
        } else {
            EXPECT_EQ(label->text(), whole);
            EXPECT_TRUE(label->toolTip().isEmpty());
        }
    }
};

TEST_F(LongValues, StayOnTheirLineShortenedWithTheWholeTextAsToolTip)
{
    const QString longName = QStringLiteral("Frühjahrskollektion geändert: Schuhe, Taschen, Gürtel und "
                                            "Geldbörsen für den Onlineshop, alle Farben, freigestellt");
    const QString shortName = QStringLiteral("Logo geändert");
    const QString longId = AddOrder(QStringLiteral("4703"), 4801);
    const QString shortId = AddOrder(QStringLiteral("4703"), 4802);
    WithData([&](FakeData& d) {
        for (FakeRecord& o : d.orders) {
            if (o.Get("OrderID") == longId) {
                o.Set("Name", longName);
                o.Set("Info", QStringLiteral("Bitte Schatten erhalten.\r\nKeep the shadows, please."));
            } else if (o.Get("OrderID") == shortId) {
                o.Set("Name", shortName);
                o.Set("Info", QStringLiteral("Nur freistellen."));
            }
        }
    });
    FormJobList* window = LogInAs(QStringLiteral("bergmann"));
    ASSERT_NE(window, nullptr);
    window->show();

    List()->SetSelectedRowIndex(RowOf(QStringLiteral("4801")));
    QApplication::processEvents();
    ExpectOneLine(Panel()->stJobDetailValue(0), QStringLiteral("4801 - ") + longName, true);
    // The info's two lines become one: it is shortened only where the line is too long.
    const QLabel* info = Panel()->stJobDetailValue(3);
    const QString joined = QStringLiteral("Bitte Schatten erhalten. / Keep the shadows, please.");
    ExpectOneLine(info, joined,
                  QFontMetrics(info->font()).horizontalAdvance(joined) > TextRoom::Of(info).width());

    List()->SetSelectedRowIndex(RowOf(QStringLiteral("4802")));
    QApplication::processEvents();
    ExpectOneLine(Panel()->stJobDetailValue(0), QStringLiteral("4802 - ") + shortName, false);
    ExpectOneLine(Panel()->stJobDetailValue(3), QStringLiteral("Nur freistellen."), false);

    // The order's page, at the main window's size and after the window grows.
    OrderDetailPanel* detail = Window()->OrderDetailPanel1();
    Window()->JobListPanel1_ShowOrderDetail(List()->RowOrder(RowOf(QStringLiteral("4801"))));
    QApplication::processEvents();
    const QLabel* name = detail->Label(QStringLiteral("stNameValue"));
    ExpectOneLine(name, QStringLiteral("4801 - ") + longName, true);
    const QString before = name->text();
    window->resize(window->width() + 200, window->height());
    QApplication::processEvents();
    const QString whole = QStringLiteral("4801 - ") + longName;
    ExpectOneLine(name, whole, name->text() != whole);
    EXPECT_GT(name->text().size(), before.size()) << "a wider place shows more of the name";

    Window()->OrderDetailPanel1_ShowJobList(nullptr);
    Window()->JobListPanel1_ShowOrderDetail(List()->RowOrder(RowOf(QStringLiteral("4802"))));
    QApplication::processEvents();
    ExpectOneLine(name, QStringLiteral("4802 - ") + shortName, false);
}

// A long info on the order's page shows the lines that fit whole, the last one ending in an
// ellipsis, and the whole text as the tool tip; a short one shows whole, without a tip.
TEST_F(LongValues, TheOrdersInfoShowsWholeLinesEndingInAnEllipsis)
{
    QString longInfo;
    for (int i = 1; i <= 40; ++i)
        longInfo += QStringLiteral("Bild %1: Schatten erhalten, Hintergrund weiß, Kanten weich. ").arg(i);
    longInfo += QStringLiteral("\r\nLetzte Zeile.");
    const QString longId = AddOrder(QStringLiteral("4701"), 4803);
    const QString shortId = AddOrder(QStringLiteral("4701"), 4804);
    WithData([&](FakeData& d) {
        for (FakeRecord& o : d.orders) {
            if (o.Get("OrderID") == longId)
                o.Set("Info", longInfo);
            else if (o.Get("OrderID") == shortId)
                o.Set("Info", QStringLiteral("Nur freistellen.\r\nDanke."));
        }
    });
    FormJobList* window = LogInAs(QStringLiteral("bergmann"));
    ASSERT_NE(window, nullptr);
    window->show();
    OrderDetailPanel* detail = Window()->OrderDetailPanel1();
    const QLabel* info = detail->Label(QStringLiteral("stInfoValue"));

    const auto expectWholeLines = [&](const char* when, const QString& whole, bool shortened) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        ASSERT_TRUE(info->isVisible());
        const QFontMetrics metrics(info->font());
        const QRect room = TextRoom::Of(info);
        const QStringList lines = info->text().split(QLatin1Char('\n'));
        EXPECT_FALSE(info->wordWrap()) << "the lines are the label's own, none wraps further";
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), room.width()) << line.toStdString();
        EXPECT_LE(metrics.height() + (lines.size() - 1) * metrics.lineSpacing(), room.height())
            << "no line is cut at the bottom edge";
        if (shortened) {
            EXPECT_TRUE(info->text().endsWith(QChar(0x2026))) << info->text().toStdString();
            EXPECT_GT(metrics.height() + lines.size() * metrics.lineSpacing(), room.height())
                << "as many lines as fit";
            EXPECT_EQ(info->toolTip(), whole);
        } else {
            EXPECT_EQ(QStringList(lines).join(QLatin1Char(' ')).simplified(), QString(whole).simplified());
            EXPECT_TRUE(info->toolTip().isEmpty());
        }
    };

    const OrderPtr longOrder = List()->RowOrder(RowOf(QStringLiteral("4803")));
    ASSERT_EQ(longOrder->Status(), QStringLiteral("NEW"));
    Window()->JobListPanel1_ShowOrderDetail(longOrder);
    // A saved new order shows its values read-only.
    expectWholeLines("at the main window's size", longInfo, true);
    window->resize(window->width() + 250, window->height());
    expectWholeLines("wider", longInfo, true);
    Window()->OrderDetailPanel1_ShowJobList(nullptr);
    Window()->JobListPanel1_ShowOrderDetail(List()->RowOrder(RowOf(QStringLiteral("4804"))));
    expectWholeLines("a short info", QStringLiteral("Nur freistellen.\r\nDanke."), false);
}

} // namespace
