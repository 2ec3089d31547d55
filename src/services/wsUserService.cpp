/*
 * Sends the user service's operations as SOAP calls through wsCall and turns the replies into
 * model objects, a list, an identifier or a success flag. The single-object lookups share ReadOne,
 * which makes the call and casts the entity it read. The lookups, Login and SendMail record in
 * mLastReach how they ended, and the next of them overwrites it, so a caller that got an empty
 * result must ask LastOutcome before calling again.
 */
#include "services/wsUserService.h"

#include "model/Company.h"
#include "model/Customer.h"
#include "model/Location.h"
#include "model/ModelConstants.h"
#include "model/OrderStatus.h"
#include "model/User.h"
#include "orders/OrderDoubts.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"
#include "services/wsCall.h"

namespace {

// A null result has two causes: the call failed, or the reply gave no object of type T, since the
// dynamic cast gives null for another class. Only reach tells the two apart.
template <typename T>
std::shared_ptr<T> ReadOne(const QString& url, const QString& action, const QString& className,
                           const std::function<void(SoapMethod_&)>& params, wsCall::Reach* reach)
{
    const auto result = wsCall::Invoke(url, action, params, reach);
    if (!result)
        return nullptr;
    return std::dynamic_pointer_cast<T>(wsCall::ReadEntity(className, result->result));
}

} // namespace

QString wsUserService::URL() const
{
    return WebServices::WebServiceBaseURL() + QStringLiteral("UserServices.asmx");
}

CompanyPtr wsUserService::GetCompanyByID(const QString& companyID)
{
    // The lambda may hold its argument by reference because the call is over before ReadOne
    // returns.
    return ReadOne<Company>(
        URL(), "GetCompanyByID", "Company",
        [&](SoapMethod_& call) { call.Parameter("companyID", companyID); }, &mLastReach);
}

CustomerPtr wsUserService::GetCustomerByUserID(const QString& userID)
{
    return ReadOne<Customer>(
        URL(), "GetCustomerByUserID", "Customer",
        [&](SoapMethod_& call) { call.Parameter("userID", userID); }, &mLastReach);
}

QList<CustomerPtr> wsUserService::GetCustomersByCustomerID(const QString& customerID)
{
    const auto result = wsCall::Invoke(
        URL(), "GetCustomersByCustomerID",
        [&](SoapMethod_& call) { call.Parameter("customerID", customerID); }, &mLastReach);
    // A failed call looks like a customer without entries here; LastOutcome tells which it was.
    if (!result)
        return {};
    return wsCall::OfType<Customer>(wsCall::ReadList(QString(), result->result));
}

LocationPtr wsUserService::GetLocationByID(const QString& locationID)
{
    return ReadOne<Location>(
        URL(), "GetLocationByID", "Location",
        [&](SoapMethod_& call) { call.Parameter("locationID", locationID); }, &mLastReach);
}

OrderStatusPtr wsUserService::GetOrderStatusByID(int orderStatusID)
{
    return ReadOne<OrderStatus>(
        URL(), "GetOrderStatusByID", "OrderStatus",
        [&](SoapMethod_& call) { call.Parameter("orderStatusID", orderStatusID); }, &mLastReach);
}

UserPtr wsUserService::GetUserByID(const QString& userID)
{
    return ReadOne<User>(
        URL(), "GetUserByID", "User", [&](SoapMethod_& call) { call.Parameter("userID", userID); },
        &mLastReach);
}

QString wsUserService::Login(const QString& uid, const QString& pwd, wsCall::Reach* reach)
{
    // Clears the outcome of an earlier call first, so that the return for empty credentials below
    // does not report an old failure.
    mLastReach = wsCall::Reach{};
    if (reach)
        *reach = mLastReach;
    if (uid.isEmpty() || pwd.isEmpty())
        return ModelConstants::EmptyGuid();
    const auto result = wsCall::Invoke(
        URL(), "Login",
        [&](SoapMethod_& call) {
            call.Parameter("uid", uid);
            call.Parameter("pwd", pwd);
        },
        &mLastReach);
    // Copied before the reply is judged: reach tells how the call ended, not whether the login was
    // accepted.
    if (reach)
        *reach = mLastReach;
    // Anything but an identifier counts as a failed login.
    const QString id = result ? result->Text() : QString();
    if (!ModelConstants::IsGuidText(id))
        return {};
    return id;
}

bool wsUserService::SendMail(const QString& sallerGuid, const QString& fromAddress, const QString& toAddress,
                             const QString& subject, const QString& body)
{
    // The seller's mail is sent once: never unless the record can keep that it went.
    if (const std::optional<CallOutcome> held = OrderDoubts::Keepable({}, QStringLiteral("SendMail"))) {
        // The held outcome stands in for that of a call, so LastOutcome explains the false
        // although no request was sent.
        mLastReach = *held;
        return false;
    }
    return wsCall::Invoke(
               URL(), "SendMail",
               [&](SoapMethod_& call) {
                   call.Parameter("sallerGuid", sallerGuid);
                   call.Parameter("fromAddress", fromAddress);
                   call.Parameter("toAddress", toAddress);
                   call.Parameter("subject", subject);
                   call.Parameter("body", body);
               },
               &mLastReach)
        .has_value();
}

void wsUserService::SendNewMailByCustomerID(const QString& customerID, const QString& subject,
                                            const QString& body)
{
    // No reach is passed, so LastOutcome still describes the call before this one.
    wsCall::Invoke(URL(), "SendNewMailByCustomerID", [&](SoapMethod_& call) {
        call.Parameter("customerID", customerID);
        call.Parameter("subject", subject);
        call.Parameter("body", body);
    });
}
