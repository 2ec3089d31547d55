/*
 * Checks an order's property set and its way to XML and back. A new order is compared with the
 * field table and its defaults, then written with marked values, read again and compared field by
 * field. The reader cases cover names in any case, repeated and empty elements, and what makes an
 * order count as stored. The order of the fields matters throughout: enum, property dictionary,
 * field table and written elements must agree position by position.
 */
#include "OrderFixtures.h"

#include "model/PropertyDictionary.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orderstest;
using F = OrderField;

namespace {

class OrderXmlTest : public ::testing::Test {
  protected:
    FakeServices services;
};

TEST_F(OrderXmlTest, NewOrderHasTheFullPropertySetWithDefaults)
{
    const Order a;
    const Order b;
    const PropertyDictionary* dict = a.PropertyDictionary();
    ASSERT_NE(dict, nullptr);
    // The total is fixed here and again in the write test below, so adding or removing a property
    // means changing both, along with the positions checked there.
    ASSERT_EQ(dict->Count(), 121);

    const QRegularExpression guid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(guid.match(a.OrderID()->Text()).hasMatch());
    // Two orders are needed to see that the identifier is made for each one and is not a shared
    // default.
    EXPECT_NE(a.OrderID()->Text(), b.OrderID()->Text());
    EXPECT_NE(a.OrderID()->Text(), kEmptyGuid);
    EXPECT_EQ(a.OrderStatusID()->Text(), QStringLiteral("1"));

    int stageUsers = 0;
    const auto list = dict->ArrayList();
    for (int i = 0; i < OrderFieldCount; ++i) {
        const Property_* p = list[size_t(i)];
        // Compares addresses: entry i of the dictionary must be the very property that Field(i)
        // returns, so the enum cannot be reordered without the registration.
        EXPECT_EQ(p, a.Field(static_cast<OrderField>(i))) << i;
        // Finds the user fields by the ending of their names, so a new one is checked for its
        // default without being listed here. The count after the loop makes sure that none was
        // lost or renamed.
        if (p->Name().endsWith(QLatin1String("ByID"))) {
            ++stageUsers;
            EXPECT_EQ(p->Text(), kEmptyGuid) << p->Name().toStdString();
        }
    }
    EXPECT_EQ(stageUsers, 25);
    // These three references start with no value at all, unlike the user fields above, which start
    // with the empty GUID as text.
    for (const Property_* p : {a.CustomerID(), a.ProductionCompanyID(), a.SallerID()})
        EXPECT_EQ(p->ValueKind(), Property_::Kind::None) << p->Name().toStdString();
    EXPECT_EQ(a.Number()->Text(), QStringLiteral("0"));
    EXPECT_EQ(a.Quantity()->Text(), QStringLiteral("0"));
    EXPECT_EQ(a.Field(F::EAFactor)->Text(), QStringLiteral("0"));
    EXPECT_FALSE(a.IsPersistend());
    EXPECT_FALSE(a.ProductionReleaseValide());
    EXPECT_TRUE(a.OperationResponseList().isEmpty());
    // The accessor and the property are spelled differently, and the XML uses the property's name.
    // Renaming the accessor must not touch that name.
    EXPECT_EQ(a.SallerID()->Name(), QStringLiteral("SellerID"));
    EXPECT_EQ(a.Field(F::EAFactor)->Type(), QStringLiteral("Double"));
    EXPECT_EQ(a.CreatedByID()->Type(), QStringLiteral("Guid"));
    EXPECT_EQ(a.Field(F::CheckedByID)->Type(), QStringLiteral("Guid"));
    EXPECT_EQ(a.Number()->TypeXSD(), QStringLiteral("xsd:int"));
}

TEST_F(OrderXmlTest, EveryPropertySurvivesWriteAndReadInRegistrationOrder)
{
    Order original;
    // Each field gets a text of its own, such as "v3 <&>" for index 3, so two swapped fields would
    // be noticed. The markup characters also test the escaping in both directions.
    for (int i = 0; i < OrderFieldCount; ++i)
        original.Field(static_cast<OrderField>(i))->SetValue(QStringLiteral("v%1 <&>").arg(i));

    const QDomDocument doc = original.ObjectToXML(QStringLiteral("order"));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("order"));
    QStringList names;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    QStringList expected;
    for (const OrderFieldInfo& f : OrderFieldTable)
        expected << QString::fromLatin1(f.name);
    EXPECT_EQ(names, expected);
    ASSERT_EQ(names.size(), 121);
    // Positions count from 0, so SellerInfo directly follows StrDeliverOnSunday. With the total
    // these pin the tail of the list, where a field inserted further up would shift both.
    EXPECT_EQ(names.indexOf(QStringLiteral("SellerInfo")), 117);
    EXPECT_EQ(names.at(116), QStringLiteral("StrDeliverOnSunday"));

    const auto copy = Read<Order>(doc.toString());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsPersistend());
    for (int i = 0; i < OrderFieldCount; ++i) {
        const auto f = static_cast<OrderField>(i);
        EXPECT_EQ(copy->Field(f)->Text(), original.Field(f)->Text()) << OrderFieldAt(f).name;
    }
}

TEST_F(OrderXmlTest, ANewOrderWritesNumbersAsZeroAndTextsEmpty)
{
    // Nothing is set on this order, so the texts below are what goes out for untouched fields: "0"
    // for the numbers, "1" for the status, the empty GUID for a user and an empty text for the
    // name.
    const Order order;
    const QDomElement root = order.ObjectToXML(QStringLiteral("order")).documentElement();
    EXPECT_EQ(root.firstChildElement(QStringLiteral("Number")).text(), QStringLiteral("0"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("EAFactor")).text(), QStringLiteral("0"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("OrderStatusID")).text(), QStringLiteral("1"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("Name")).text(), QString());
    EXPECT_EQ(root.firstChildElement(QStringLiteral("StornoByID")).text(), kEmptyGuid);
}

TEST_F(OrderXmlTest, ReaderCases)
{
    // Element names in any case; an empty element sets the empty text.
    auto order = Read<Order>(QStringLiteral("<order><name>Spring</name><SIGHTEDBYID/><Quantity>12</Quantity>"
                                            "<Remark>x</Remark><Name>Summer</Name></order>"));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Name()->Text(), QStringLiteral("Summer")); // the later element wins
    // The empty element replaces the default: the field starts with the empty GUID and holds an
    // empty text after the read.
    EXPECT_EQ(order->Field(F::SightedByID)->Text(), QString());
    EXPECT_EQ(order->Quantity()->Text(), QStringLiteral("12"));
    EXPECT_TRUE(order->IsPersistend());

    // Nothing inside: not from the service.
    auto empty = Read<Order>(QStringLiteral("<Order/>"));
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->IsPersistend());

    // An unknown element or an empty record list still marks the order as stored.
    auto unknown = Read<Order>(QStringLiteral("<Order><Remark>x</Remark></Order>"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_TRUE(unknown->IsPersistend());
    EXPECT_EQ(unknown->Name()->Text(), QString());
    auto noRecords = Read<Order>(QStringLiteral("<Order><OperationResponses/></Order>"));
    ASSERT_NE(noRecords, nullptr);
    EXPECT_TRUE(noRecords->IsPersistend());
    EXPECT_TRUE(noRecords->OperationResponseList().isEmpty());

    // Records of a reply, in document order; text between them is skipped.
    auto withRecords = Read<Order>(QStringLiteral(
        "<Order><OperationResponses>\n <orderOperationResponse><OperationQuantity>2</OperationQuantity>"
        "</orderOperationResponse> text <orderoperationresponse><OperationQuantity>5</OperationQuantity>"
        "</orderoperationresponse></OperationResponses></Order>"));
    ASSERT_NE(withRecords, nullptr);
    ASSERT_EQ(withRecords->OperationResponseList().size(), 2);
    EXPECT_EQ(withRecords->OperationResponseList()[0]->OperationQuantity()->Text(), QStringLiteral("2"));
    // The sum over the records just read, 2 + 5; the loose text between them adds nothing.
    EXPECT_EQ(withRecords->OperationQuantity(), 7);
}

} // namespace
