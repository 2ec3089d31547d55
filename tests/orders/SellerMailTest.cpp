/*
 * Pins the exact subject and body text that SellerMail builds from plain strings and service
 * flags; nothing is sent. The tests start from Sample() and change only the fields they are about.
 * Bodies are taken apart at the carriage return that separates their lines, so a line count also
 * shows whether a value brought in a break of its own. The last test ties the mail to
 * OrderDetailRules::NameAsTyped and ServiceText::Carriable: a name that has been through the first
 * must come out of the others unchanged.
 */
#include "orders/SellerMail.h"

#include "common/ServiceText.h"
#include "orders/OrderDetailRules.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Sets no service flag: the "none" case below relies on all of them starting out false.
SellerMail::Values Sample()
{
    SellerMail::Values v;
    v.companyName = QStringLiteral("Harbor Lane Images Ltd");
    v.companyCode = QStringLiteral("HLI");
    v.number = QStringLiteral("4710");
    v.name = QStringLiteral("Spring catalogue");
    v.quantity = QStringLiteral("30");
    v.send = QStringLiteral("12/13/26 9:00 AM");
    v.delivery = QStringLiteral("12/15/26 5:00 PM");
    v.orderID = QStringLiteral("0b7c2e4a-1111-4222-8333-444455556666");
    return v;
}

// Finds the line by its label, so it works with or without the company line. A body without such a
// line gives a null string, which matches no expected text and fails the comparison.
QString TodoLine(const QString& body)
{
    for (const QString& line : body.split(QChar(13)))
        if (line.startsWith(QStringLiteral("Todo:")))
            return line;
    return {};
}

} // namespace

TEST(SellerMail, SubjectIsOneLine)
{
    // The subject carries the company code, HLI, where the body's first line carries the full
    // company name.
    EXPECT_EQ(SellerMail::Subject(Sample()),
              QStringLiteral("Vantorel - New Job - HLI - 4710 - Spring catalogue"));
}

TEST(SellerMail, BodyLinesEndWithACarriageReturnAndTheLinkEndsIt)
{
    const QString withCompany = SellerMail::Body(Sample(), true);
    const QStringList lines = withCompany.split(QChar(13));
    ASSERT_EQ(lines.size(), 8);
    EXPECT_FALSE(withCompany.contains(QChar(10)));
    EXPECT_EQ(lines[0], QStringLiteral("Company:   Harbor Lane Images Ltd"));
    EXPECT_EQ(lines[1], QStringLiteral("Number:   4710"));
    EXPECT_EQ(lines[2], QStringLiteral("Name:     Spring catalogue"));
    EXPECT_EQ(lines[3], QStringLiteral("Amount:   30"));
    EXPECT_EQ(lines[4], QStringLiteral("Send:     12/13/26 9:00 AM"));
    EXPECT_EQ(lines[5], QStringLiteral("Delivery: 12/15/26 5:00 PM"));
    EXPECT_EQ(lines[7], QStringLiteral("Link:     https://jobs.orvenwald.com/Seller.aspx?orderID="
                                       "0b7c2e4a-1111-4222-8333-444455556666"));
    EXPECT_TRUE(withCompany.endsWith(Sample().orderID));

    const QStringList without = SellerMail::Body(Sample(), false).split(QChar(13));
    ASSERT_EQ(without.size(), 7);
    // Without the company its line is gone altogether, not left blank, so the number moves up to
    // index 0.
    EXPECT_EQ(without[0], QStringLiteral("Number:   4710"));
}

TEST(SellerMail, ServicesAreListedInOrderWithoutATrailingSeparator)
{
    struct Case {
        const char* what;
        std::function<void(SellerMail::Values&)> set;
        QString line;
    };
    // The expected words are the mail's, not the field names: composing is listed as Retouching.
    const QList<Case> cases = {
        {"none", [](SellerMail::Values&) {}, QStringLiteral("Todo:     ")},
        {"clipping and composing", [](SellerMail::Values& v) { v.clipping = v.composing = true; },
         QStringLiteral("Todo:     Clipping, Retouching")},
        {"vectorization only", [](SellerMail::Values& v) { v.vectorization = true; },
         QStringLiteral("Todo:     Vectorization")},
        {"all six",
         [](SellerMail::Values& v) {
             v.clipping = v.masking = v.alphaMask = v.colorCorrection = v.composing = v.vectorization = true;
         },
         QStringLiteral(
             "Todo:     Clipping, Masking, Alphamask, Colorcorrection, Retouching, Vectorization")},
        {"masking and alpha mask", [](SellerMail::Values& v) { v.masking = v.alphaMask = true; },
         QStringLiteral("Todo:     Masking, Alphamask")},
    };
    for (const Case& c : cases) {
        // A fresh sample for each case, so that flags set by one do not carry over into the next.
        SellerMail::Values v = Sample();
        c.set(v);
        EXPECT_EQ(TodoLine(SellerMail::Body(v, true)), c.line) << c.what;
    }
}

TEST(SellerMail, ControlCharactersInValuesAddNoLines)
{
    SellerMail::Values v = Sample();
    // Control characters are dropped, not replaced by a space: "Spring", CR, LF, "Bcc" becomes
    // "SpringBcc".
    v.name = QStringLiteral("Spring\r\nBcc: someone@example.com\tx");
    v.companyCode = QStringLiteral("H\nLI");
    EXPECT_EQ(SellerMail::Subject(v),
              QStringLiteral("Vantorel - New Job - HLI - 4710 - SpringBcc: someone@example.comx"));
    EXPECT_EQ(SellerMail::Body(v, true).split(QChar(13)).size(), 8);
    EXPECT_FALSE(SellerMail::Body(v, true).contains(QChar(10)));
    // Unescaped, the ampersand would end the orderID parameter in the link and start another one
    // named b.
    v.orderID = QStringLiteral("a&b=c");
    EXPECT_TRUE(SellerMail::Body(v, false).endsWith(QStringLiteral("orderID=a%26b%3Dc")));
}

// DEL breaks no line: the mail names the job exactly as the order's stored name does, which the
// name fields make sure of for every other character.
TEST(SellerMail, TheMailNamesTheJobAsTheNameFieldsStoreIt)
{
    const struct {
        const char* what;
        QString pasted;
    } cases[] = {
        {"DEL", QStringLiteral("Logo\x7f neu")},
        {"tab and line ends", QStringLiteral("Logo\tneu\r\n2")},
        {"C0 and C1 controls", QStringLiteral("Logo\x01\x1f neu\u0085\u009f")},
        {"line and paragraph separators", QStringLiteral("Logo\u2028neu\u2029")},
        {"emoji and right-to-left text", QStringLiteral("Logo \U0001F600 \u05E9\u05DC\u05D5\u05DD")},
    };
    // A name the service holds with DEL (typed here or elsewhere) is named so in the mail.
    SellerMail::Values stored = Sample();
    stored.name = QStringLiteral("Logo\x7f neu");
    EXPECT_TRUE(SellerMail::Subject(stored).endsWith(QStringLiteral(" - Logo\x7f neu")));
    EXPECT_EQ(OrderDetailRules::NameAsTyped(stored.name), stored.name) << "the name fields keep it too";

    for (const auto& c : cases) {
        SellerMail::Values v = Sample();
        // The expected name is computed, not written out: the case asks that field and mail agree,
        // whatever the field makes of the pasted text.
        v.name = OrderDetailRules::NameAsTyped(c.pasted);
        EXPECT_TRUE(SellerMail::Subject(v).endsWith(QStringLiteral(" - ") + v.name)) << c.what;
        EXPECT_EQ(ServiceText::Carriable(v.name), v.name) << c.what;
    }
}
