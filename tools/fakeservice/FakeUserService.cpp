/*
 * Answers the SOAP operations for login, record lookups and mail from the records in FakeData.
 * Each operation is registered with its parameter list and a handler that reads the request's
 * texts, checks them and returns a reply. Malformed input gives a soap:Client fault, whereas a
 * well-formed identifier that matches nothing in a lookup gives an empty result. Sent mail is only
 * appended to the data's mail list. The handlers refer to the data for as long as they are
 * registered, so it must outlive them.
 */
#include "fakeservice/FakeUserService.h"

#include "fakeservice/FakeData.h"
#include "fakeservice/FakeService.h"

namespace {

const QString kUserServicePage = QString::fromLatin1(FakeUserService::Page);

FakeSoapReply BadId(const QString& name)
{
    return FakeSoapReply::Fault("soap:Client", QStringLiteral("%1 is not a GUID").arg(name));
}

// A rough test: exactly one "@" with something on both sides, and no space. "a@b" passes; "@b"
// fails as the sign is at 0, "a@" as 1 < 1 is false, and "a@b@c" as the first and last sign
// differ.
bool LooksLikeMail(const QString& text)
{
    const int at = text.indexOf(QLatin1Char('@'));
    return at > 0 && at == text.lastIndexOf(QLatin1Char('@')) && at < text.size() - 1 &&
           !text.contains(QLatin1Char(' '));
}

// A single entity by identifier: its property elements, or an empty result when unknown.
void AddEntityRead(FakeService& service, FakeData& data, const char* action, const char* param,
                   QList<FakeRecord> FakeData::*list, const char* key)
{
    const QString p = QString::fromLatin1(param);
    const QString k = QString::fromLatin1(key);
    // The list is kept as a pointer to member and resolved on every call, so the handler searches
    // the records as they are at that moment. The names are captured as copies.
    service.AddOperation(kUserServicePage, QString::fromLatin1(action), {{p, "xsd:string"}},
                         [&data, p, k, list](const FakeSoapRequest& request) {
                             const QString id = request.Text(p);
                             if (!FakeData::IsGuid(id))
                                 return BadId(p);
                             // The record is found by the key field k, whose spelling may differ
                             // from the parameter's, as with "userID" and "UserID".
                             const FakeRecord* r = data.Find(data.*list, k, id);
                             return FakeSoapReply::Xml(r ? r->PropertiesXml() : QString());
                         });
}

} // namespace

void FakeUserService::Register(FakeService& service, FakeData& data)
{
    service.AddOperation(kUserServicePage, "Login", {{"uid", "xsd:string"}, {"pwd", "xsd:string"}},
                         [&data](const FakeSoapRequest& request) {
                             const FakeAccount* account = data.Account(request.Text("uid"));
                             // An unknown account and a wrong password get the same reply, the
                             // empty GUID instead of a fault, so a caller must compare the result
                             // to notice a failed login.
                             if (!account || account->pwd != request.Text("pwd"))
                                 return FakeSoapReply::Text(FakeData::EmptyGuid);
                             return FakeSoapReply::Text(account->userID);
                         });

    AddEntityRead(service, data, "GetCompanyByID", "companyID", &FakeData::companies, "CompanyID");
    // Searches the customers by their user, not by their own identifier, and returns the one
    // record Find gives.
    AddEntityRead(service, data, "GetCustomerByUserID", "userID", &FakeData::customers, "UserID");
    AddEntityRead(service, data, "GetLocationByID", "locationID", &FakeData::locations, "LocationID");
    AddEntityRead(service, data, "GetUserByID", "userID", &FakeData::users, "UserID");

    service.AddOperation(kUserServicePage, "GetOrderStatusByID", {{"orderStatusID", "xsd:int"}},
                         [&data](const FakeSoapRequest& request) {
                             bool ok = false;
                             const int id = request.Text("orderStatusID").toInt(&ok);
                             if (!ok)
                                 return FakeSoapReply::Fault("soap:Client", "orderStatusID is not a number");
                             // The parsed number is written out again before the search, so "07"
                             // finds status "7". Text that does not fit an int, such as
                             // "99999999999", has already been turned away as no number.
                             const FakeRecord* r =
                                 data.Find(data.orderStatuses, "OrderStatusID", QString::number(id));
                             return FakeSoapReply::Xml(r ? r->PropertiesXml() : QString());
                         });

    service.AddOperation(kUserServicePage, "GetCustomersByCustomerID", {{"customerID", "xsd:string"}},
                         [&data](const FakeSoapRequest& request) {
                             const QString id = request.Text("customerID");
                             if (!FakeData::IsGuid(id))
                                 return BadId("customerID");
                             QString xml;
                             // The identifier is lowered first, so both spellings of a GUID reach
                             // the same entry. No entry means an empty list and so an empty
                             // result; listed customers without a record are skipped, and the rest
                             // keep the order of the list.
                             for (const QString& listed : data.listedCustomers.value(id.toLower()))
                                 if (const FakeRecord* c = data.Find(data.customers, "CustomerID", listed))
                                     xml += c->ToXml("Customer");
                             return FakeSoapReply::Xml(xml);
                         });

    service.AddOperation(kUserServicePage, "SendMail",
                         {{"sallerGuid", "xsd:string"},
                          {"fromAddress", "xsd:string"},
                          {"toAddress", "xsd:string"},
                          {"subject", "xsd:string"},
                          {"body", "xsd:string"}},
                         [&data](const FakeSoapRequest& request) {
                             // The values follow the order of FakeMail's fields. The last one
                             // stays empty here; SendNewMailByCustomerID puts the customer's
                             // identifier there.
                             FakeMail mail{request.Text("sallerGuid"), request.Text("fromAddress"),
                                           request.Text("toAddress"),  request.Text("subject"),
                                           request.Text("body"),       {}};
                             // All checks come before the append, so a refused mail leaves no
                             // trace in the list.
                             if (!FakeData::IsGuid(mail.sallerGuid))
                                 return BadId("sallerGuid");
                             if (!LooksLikeMail(mail.fromAddress) || !LooksLikeMail(mail.toAddress))
                                 return FakeSoapReply::Fault("soap:Client", "invalid mail address");
                             data.mails.append(mail);
                             return FakeSoapReply::Void();
                         });

    service.AddOperation(kUserServicePage, "SendNewMailByCustomerID",
                         {{"customerID", "xsd:string"}, {"subject", "xsd:string"}, {"body", "xsd:string"}},
                         [&data](const FakeSoapRequest& request) {
                             const QString id = request.Text("customerID");
                             // There is no separate GUID test: an identifier that matches no
                             // customer, malformed or not, ends in the same fault.
                             const FakeRecord* c = data.Find(data.customers, "CustomerID", id);
                             if (!c)
                                 return FakeSoapReply::Fault("soap:Client", "unknown customer");
                             // The request brings only subject and text; saller, sender and
                             // recipient come from the customer's record. The identifier is stored
                             // as the request spelled it.
                             data.mails.append({c->Get("SallerID"), c->Get("Mail"), c->Get("NewMailToSeller"),
                                                request.Text("subject"), request.Text("body"), id});
                             return FakeSoapReply::Void();
                         });
}
