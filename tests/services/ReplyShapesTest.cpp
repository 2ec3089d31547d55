#include "model/AbstractObject.h"
#include "model/Customer.h"
#include "model/User.h"
#include "orders/Order.h"
#include "services/SoapMethod_.h"
#include "services/wsCall.h"
#include "services/wsFileTransferService.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "support/wsServiceFixture.h"

#include <QTextStream>

namespace {

// Every entity as the text of its properties, to compare what two replies gave.
QString Describe(const AbstractObjectPtr& entity)
{
    if (!entity)
        return QStringLiteral("<null>");
    return entity->ObjectToXML(QStringLiteral("e")).toString(-1);
}

template <typename T> QStringList Describe(const QList<std::shared_ptr<T>>& list)
{
    QStringList out;
    for (const auto& entity : list)
        out << Describe(entity);
    return out;
}

// The client reads the same from replies that other SOAP stacks shape differently: indented,
// with another envelope prefix, values typed with the xsi prefix declared on the envelope.
class ReplyShapesTest : public wsServiceFixture {
  protected:
    // What the client reads of the sample data through the service's current reply shape.
    QStringList ReadEverything()
    {
        wsUserService users;
        wsOrderService orders;
        wsFileTransferService files;
        QStringList out;
        out << users.Login("bergmann", kPassword);
        out << Describe(users.GetCustomerByUserID(kBergmannUser));
        out << Describe(users.GetUserByID(kBergmannUser));
        out << Describe(users.GetCustomersByCustomerID(kBergmann)).join('|');
        const QList<OrderPtr> list = orders.GetOrdersByCustomerID(kBergmann);
        out << QString::number(list.size()) << Describe(list).join('|');
        // The list is read from the reply's tokens; the document gives the same orders.
        const auto reply = wsCall::Invoke(orders.URL(), "GetOrdersByCustomerID", [](SoapMethod_& call) {
            call.Parameter("customerID", kBergmann);
            call.Parameter("deliveredDays", 15);
            call.Parameter("sortOrder", 17);
        });
        EXPECT_TRUE(reply);
        if (reply) {
            EXPECT_EQ(Describe(wsCall::OfType<Order>(wsCall::ReadList("Order", reply->result))),
                      Describe(list));
        }
        for (const OrderPtr& order : list)
            out << QString::number(order->OperationResponseList().size());
        if (!list.isEmpty())
            out << Describe(orders.GetOrderByID(list.first()->OrderID()->Text()).Value());
        const YesNoAnswer there = files.FileExists(kBergmann, "READY\\4703");
        out << (there.Failed() ? "failed" : there.IsYes() ? "exists" : "missing");
        const CustomDateTimePtr time = orders.GetServerUTCTime();
        out << (time ? QStringLiteral("time") : QStringLiteral("no time"));
        return out;
    }
};

TEST_F(ReplyShapesTest, EveryShapeReadsLikeThePlainReply)
{
    const QStringList plain = ReadEverything();
    ASSERT_EQ(plain[0], kBergmannUser);
    ASSERT_GT(plain[4].toInt(), 2);
    ASSERT_GT(plain[3].count("<CustomerID>"), 1);
    ASSERT_EQ(plain.last(), "time");

    struct Shape {
        const char* name;
        FakeReplyStyle style;
    };
    const QList<Shape> shapes{
        {"indented", {"soap", true, false}},
        {"typed values, prefix s", {"s", false, true}},
        {"indented, typed, default-namespace envelope", {"", true, true}},
        {"indented, prefix SOAP-ENV", {"SOAP-ENV", true, false}},
    };
    for (const Shape& shape : shapes) {
        Service().SetReplyStyle(shape.style);
        EXPECT_EQ(ReadEverything(), plain) << shape.name;
    }
    Service().SetReplyStyle({});
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

// What the shapes look like on the wire, so the test above cannot pass on plain replies.
TEST_F(ReplyShapesTest, ShapesAreWhatTheyClaim)
{
    Service().SetReplyStyle({"s", true, true});
    wsUserService users;
    ASSERT_TRUE(users.GetCustomerByUserID(kBergmannUser));
    Service().SetReplyStyle({});
    const QList<FakeLogEntry> log = Service().Log();
    ASSERT_EQ(log.size(), 1);
    const QString text = QString::fromUtf8(log[0].reply);
    EXPECT_TRUE(text.contains("<s:Envelope ")) << text.toStdString();
    EXPECT_TRUE(text.contains("xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n      <GetCustomerByUserIDResult>")) << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("<CustomerID xsi:type=\"xsd:string\">%1</CustomerID>").arg(kBergmann)))
        << text.toStdString();
    EXPECT_TRUE(text.contains("xsi:nil=\"true\"/>")) << text.toStdString();
    EXPECT_EQ(text.count("xmlns:xsi="), 1);
}

} // namespace
