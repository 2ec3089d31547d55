/*
 * Answers the order operations of one SOAP page from the order records in FakeData. Arguments are
 * checked before a record is changed, so a refused request leaves the data as it was. The two list
 * operations collect pointers into data.orders and give them to OrdersXml, which sorts and writes
 * them within the same call. CreateOrder draws a number, makes the upload folder and appends the
 * record; UpdateOrder sets one property after CheckValue has accepted the value.
 */
#include "fakeservice/FakeOrderService.h"

#include "fakeservice/FakeData.h"
#include "fakeservice/FakeService.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kOrderServicePage = QString::fromLatin1(FakeOrderService::Page);

// In SOAP 1.1 a Client fault says that the request itself was wrong, a Server fault that
// processing it failed.
FakeSoapReply ClientFault(const QString& message)
{
    return FakeSoapReply::Fault("soap:Client", message);
}

// The orders the customer sees in its list: its own, no templates, delivered or cancelled
// ones only within the last deliveredDays days.
bool Listed(const FakeRecord& order, const QString& customerID, int deliveredDays)
{
    // GUIDs may be written in either case, so they are compared without regard to it.
    if (order.isTemplate || order.Get("CustomerID").compare(customerID, Qt::CaseInsensitive) != 0)
        return false;
    const QString status = FakeData::StatusWord(order);
    // Only finished and cancelled orders have an age limit; an order in another status is listed
    // by the early return below.
    QString closed;
    if (status == "FINISH")
        closed = order.Get("StrProductionFinish");
    else if (status == "STORNO")
        closed = order.Get("StrStorno");
    else
        return true;
    const QDateTime when = QDateTime::fromString(closed, "yyyyMMddHHmmss");
    // A closing time that is missing or unreadable keeps the order in the list instead of hiding
    // it.
    if (!when.isValid())
        return true;
    QDateTime utc = when;
    // fromString yields a local time, but the digits are UTC. setTimeSpec keeps the digits and
    // changes the zone; a conversion would shift them by the local offset.
    utc.setTimeSpec(Qt::UTC);
    // With deliveredDays 2, an order closed 47 hours ago is listed and one closed 49 hours ago is
    // not.
    return utc >= QDateTime::currentDateTimeUtc().addDays(-deliveredDays);
}

// The list is taken by value because it is sorted in place; the records themselves are not copied.
QString OrdersXml(QList<const FakeRecord*> orders)
{
    // Newest number first.
    std::stable_sort(orders.begin(), orders.end(), [](const FakeRecord* a, const FakeRecord* b) {
        // Compared as numbers, since as text 9 would come before 10. A Number that does not parse
        // counts as 0, and equal numbers keep the order of the records.
        return a->Get("Number").toLongLong() > b->Get("Number").toLongLong();
    });
    QString xml;
    for (const FakeRecord* o : orders)
        xml += o->ToXml("Order");
    return xml;
}

// SQL LIKE with % and _, ignoring case.
bool Like(const QString& text, const QString& pattern)
{
    // The pattern becomes a regular expression one character at a time, with everything but the
    // two wildcards escaped: A_1.% turns into ^A.1\..*$ and so matches "ax1.pdf".
    QString re;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('%'))
            re += ".*";
        else if (c == QLatin1Char('_'))
            re += ".";
        else
            re += QRegularExpression::escape(QString(c));
    }
    // The anchors make the pattern cover the whole text, as LIKE does: abc does not find "xabcx",
    // %abc% does. DotMatchesEverythingOption lets % run across line breaks.
    return QRegularExpression("^" + re + "$", QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption)
        .match(text)
        .hasMatch();
}

// Whether value has the form the order property expects.
QString CheckValue(const QString& property, const QString& value)
{
    // The answer is the complaint, and an empty one means that the value is accepted. The empty
    // property stands for the value UpdateOrder puts into newFiles; like the two text properties
    // it takes any text.
    if (property.isEmpty() || property == "Name" || property == "Info")
        return {};
    if (property.endsWith("ByID"))
        return FakeData::IsGuid(value) ? QString() : property + " needs a GUID";
    if (property == "Quantity") {
        bool ok = false;
        // toInt clears ok for empty, non-numeric and overflowing text; 0 is accepted, -1 is not.
        const int n = value.toInt(&ok);
        return ok && n >= 0 ? QString() : "Quantity needs a whole number";
    }
    static const QStringList flags = {"StrExpress",         "StrClipping",  "StrMasking",      "StrAlphaMask",
                                      "StrColorCorrection", "StrComposing", "StrVectorization"};
    if (flags.contains(property))
        return value == "t" || value == "f" ? QString() : property + " needs t or f";
    // Whatever has not been handled above is held to be a time, so a property of another kind
    // needs its own test before this line.
    return FakeData::IsServiceTime(value) ? QString() : property + " needs a yyyyMMddHHmmss time";
}

} // namespace

void FakeOrderService::Register(FakeService& service, FakeData& data)
{
    service.AddOperation(kOrderServicePage, "GetOrderByID", {{"orderID", "xsd:string"}},
                         [&data](const FakeSoapRequest& request) {
                             const QString id = request.Text("orderID");
                             if (!FakeData::IsGuid(id))
                                 return ClientFault("orderID is not a GUID");
                             const FakeRecord* o = data.Order(id);
                             // An unknown order has two possible answers, chosen by
                             // data.unknownOrderFault: a fault, or a result with nothing in it.
                             if (!o && data.unknownOrderFault)
                                 return FakeSoapReply::Fault("soap:Server", "There is no order " + id + ".");
                             return FakeSoapReply::Xml(o ? o->PropertiesXml() : QString());
                         });

    service.AddOperation(
        kOrderServicePage, "GetOrdersByCustomerID",
        {{"customerID", "xsd:string"}, {"deliveredDays", "xsd:int"}, {"sortOrder", "xsd:int"}},
        [&data](const FakeSoapRequest& request) {
            const QString customer = request.Text("customerID");
            if (!FakeData::IsGuid(customer))
                return ClientFault("customerID is not a GUID");
            bool ok = false;
            const int days = request.Text("deliveredDays").toInt(&ok);
            // Without ok, text that is no number would read as 0 and pass the range test.
            if (!ok || days < 0 || days > 31)
                return ClientFault("deliveredDays must be 0 to 31");
            // Compared as text, so "017" is refused too. The value does not reach the sorting,
            // which OrdersXml does in one fixed way.
            if (request.Text("sortOrder") != "17")
                return ClientFault("unknown sortOrder");
            QList<const FakeRecord*> list;
            // The reference is needed: with a copy, &o would point to a loop variable that is
            // gone. The pointers hold because data.orders does not change before OrdersXml has
            // read them.
            for (const auto& o : data.orders)
                if (Listed(o, customer, days))
                    list.append(&o);
            return FakeSoapReply::Xml(OrdersXml(list));
        });

    service.AddOperation(kOrderServicePage, "GetOrdersBySearchStringCustomerID",
                         {{"searchString", "xsd:string"}, {"customerID", "xsd:string"}},
                         [&data](const FakeSoapRequest& request) {
                             const QString customer = request.Text("customerID");
                             if (!FakeData::IsGuid(customer))
                                 return ClientFault("customerID is not a GUID");
                             const QString pattern = request.Text("searchString");
                             QList<const FakeRecord*> list;
                             for (const auto& o : data.orders) {
                                 // No age limit here, unlike in Listed: finished and cancelled
                                 // orders are found however old they are.
                                 if (o.isTemplate ||
                                     o.Get("CustomerID").compare(customer, Qt::CaseInsensitive) != 0)
                                     continue;
                                 // The client has to send the wildcards itself: 12 finds a Number
                                 // that is exactly 12, %12% also finds 4127. An empty pattern
                                 // matches an order in which one of the three fields is empty.
                                 if (Like(o.Get("Name"), pattern) || Like(o.Get("Number"), pattern) ||
                                     Like(o.Get("Info"), pattern))
                                     list.append(&o);
                             }
                             return FakeSoapReply::Xml(OrdersXml(list));
                         });

    service.AddOperation(kOrderServicePage, "GetServerUTCTime", {},
                         [&data](const FakeSoapRequest&) { return FakeSoapReply::Text(data.ServerTime()); });

    service.AddOperation(
        kOrderServicePage, "CreateOrder", {{"order", FakeParamRule::Element}, {"baseOrder", "xsd:bool"}},
        [&data](const FakeSoapRequest& request) {
            if (request.Text("baseOrder") != "false")
                return ClientFault("baseOrder must be false");
            const QStringList names = FakeData::OrderPropertyNames();
            FakeRecord order;
            int index = 0;
            // The properties must come in the order of OrderPropertyNames, and index walks both
            // lists together. A wrong or surplus element ends the loop with a fault that counts
            // from 1: a fourth element where three are known is "order property 4", expected
            // "none".
            for (QDomElement e = request.Element("order").firstChildElement(); !e.isNull();
                 e = e.nextSiblingElement(), ++index) {
                // The range is tested first, so names[index] is not read past the end.
                if (index >= names.size() || e.localName() != names[index])
                    return ClientFault(QStringLiteral("order property %1 is %2, expected %3")
                                           .arg(index + 1)
                                           .arg(e.localName(), index < names.size() ? names[index] : "none"));
                order.Set(names[index], e.text());
            }
            // Catches missing properties at the end of the list, which the loop cannot notice; an
            // order without any children arrives here with index 0.
            if (index != names.size())
                return ClientFault(
                    QStringLiteral("order has %1 properties, expected %2").arg(index).arg(names.size()));
            const QString orderId = order.Get("OrderID");
            // The client chooses the identifier, so it must be a real GUID, not the empty one, and
            // not yet taken by a record.
            if (!FakeData::IsGuid(orderId) || orderId == FakeData::EmptyGuid || data.Order(orderId))
                return ClientFault("OrderID must be a new GUID");
            const FakeRecord* customer = data.Customer(order.Get("CustomerID"));
            if (!customer)
                return ClientFault("unknown CustomerID");
            if (order.Get("Name").trimmed().isEmpty())
                return ClientFault("the order has no name");

            // Drawn after the last check, so a refused order uses up no number.
            const int number = data.nextOrderNumber++;
            // Replaces whatever the client sent as Number; a creation time it sent is kept, and
            // only an empty one is filled in.
            order.Set("Number", QString::number(number));
            if (order.Get("StrCreated").isEmpty())
                order.Set("StrCreated", FakeData::ServiceTime(QDateTime::currentDateTimeUtc()));
            // Number 1234 and code ABC give the folder NEW\1234\1234_ABC.
            const QString code = customer->Get("CompanyCode");
            // The upload folder as the client names it: below the customer's file store.
            const QString folder =
                "NEW\\" + QString::number(number) + "\\" + QString::number(number) + "_" + code;
            data.MakeFolder(customer->Get("CustomerID"), folder);
            data.orders.append(order);
            return FakeSoapReply::Text(QString::number(number));
        });

    service.AddOperation(
        kOrderServicePage, "UpdateOrder",
        {{"orderID", "xsd:string"}, {"propertyName", "xsd:string"}, {"propertyValue", "xsd:string"}},
        [&data](const FakeSoapRequest& request) {
            FakeRecord* order = data.Order(request.Text("orderID"));
            if (!order)
                return ClientFault("unknown order");
            const QString name = request.Text("propertyName");
            // Maps the names the client sends to the names in the record. A known name may map to
            // an empty one: its value is no property of the record.
            const auto known = FakeData::UpdatableOrderProperties();
            if (!known.contains(name))
                return ClientFault("unknown property name " + name);
            const QString property = known.value(name);
            const QString value = request.Text("propertyValue");
            const QString problem = CheckValue(property, value);
            if (!problem.isEmpty())
                return ClientFault(problem);
            // Kept beside the record under the order's identifier in lower case; a later value for
            // the same order replaces the earlier one.
            if (property.isEmpty())
                data.newFiles.insert(order->Get("OrderID").toLower(), value);
            else
                order->Set(property, value);
            return FakeSoapReply::Void();
        });
}
