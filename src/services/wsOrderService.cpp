#include "services/wsOrderService.h"

#include "model/CustomDateTime.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"
#include "services/wsCall.h"
#include "settings/LeadingInteger.h"
#include "settings/SharedPreferences.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <limits>

namespace {

// The orders of a list call.
QList<OrderPtr> ListOrders(const QString& url, const QString& action, bool* loaded,
                           const std::function<void(SoapMethod_&)>& params, wsCall::Reach* reach)
{
    const auto list = wsCall::InvokeList(url, action, QStringLiteral("Order"), params, reach);
    if (loaded)
        *loaded = list.has_value();
    return list ? wsCall::OfType<Order>(*list) : QList<OrderPtr>();
}

// A real yyyyMMddHHmmss time; the unset value 0001-01-01 00:00:00 is none.
bool IsServiceTime(const QString& text)
{
    if (text.size() != 14 || text == QLatin1String("00010101000000"))
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd")).isValid() &&
           QTime::fromString(text.mid(8), QStringLiteral("HHmmss")).isValid();
}

// Whether a text begins with a number as LeadingInteger reads one: "0" and "-0.5" do, "no
// number" and "" do not.
bool AnswerBeginsWithNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[ \\t]*[+-]?(?:[0-9]|\\.[0-9])"));
    return number.match(text).hasMatch();
}

} // namespace

QString wsOrderService::URL() const
{
    return WebServices::WebServiceBaseURL() + QStringLiteral("OrderServices.asmx");
}

int wsOrderService::DeliveredDays(qint64 finishJobList)
{
    if (finishJobList < -1 || finishJobList > 30)
        return 15;
    return static_cast<int>(finishJobList + 1);
}

int wsOrderService::CreateOrder(const OrderPtr& order)
{
    if (!order)
        return -1;
    // A job whose making the record could not keep is not sent.
    if (const std::optional<CallOutcome> held =
            OrderDoubts::Keepable(order->OrderID()->Text(), QStringLiteral("CreateOrder"))) {
        mLastReach = *held;
        return 0;
    }
    const auto result = wsCall::Invoke(
        URL(), "CreateOrder",
        [&](SoapMethod_& call) {
            call.Parameter("order", AbstractObjectPtr(order));
            call.Parameter("baseOrder", false);
        },
        &mLastReach);
    if (!result)
        return 0;
    // The integer part of the leading number; a number no order can have is no number. An
    // answer without one is no answer of the service's (its own "no" is 0 or less): the order may
    // have been made all the same, so the caller must not take it for a refusal.
    const QString text = result->Text().trimmed();
    const qint64 number = SettingsText::LeadingInteger(text);
    const bool readable = number != 0 || AnswerBeginsWithNumber(text);
    if (!readable || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        mLastReach.kind = CallOutcome::Kind::Unreadable;
        return 0;
    }
    return static_cast<int>(number);
}

LookupAnswer<OrderPtr> wsOrderService::GetOrderByID(const QString& orderID)
{
    const auto result = wsCall::Invoke(
        URL(), "GetOrderByID", [&](SoapMethod_& call) { call.Parameter("orderID", orderID); }, &mLastReach);
    if (!result)
        return LookupAnswer<OrderPtr>::Failure(mLastReach);
    const OrderPtr order = std::dynamic_pointer_cast<Order>(wsCall::ReadEntity("Order", result->result));
    const wsCall::Reach reach = mLastReach;
    // An empty reply is no copy of this order.
    if (order && order->OrderID()->Text().compare(orderID, Qt::CaseInsensitive) == 0)
        Settle({order}, QString(), false);
    return LookupAnswer<OrderPtr>::Answered(order, reach);
}

LookupAnswer<QList<OrderPtr>> wsOrderService::WholeOrderList(const QString& customerID)
{
    bool loaded = false;
    const QList<OrderPtr> orders = GetOrdersByCustomerID(customerID, &loaded);
    if (!loaded)
        return LookupAnswer<QList<OrderPtr>>::Failure(LastOutcome());
    return LookupAnswer<QList<OrderPtr>>::Answered(orders, LastOutcome());
}

void wsOrderService::Settle(const QList<OrderPtr>& orders, const QString& customerID, bool whole)
{
    const wsCall::Reach reach = mLastReach;
    OrderDoubts::Seen(orders, customerID, whole);
    mLastReach = reach;
}

QList<OrderPtr> wsOrderService::GetOrdersByCustomerID(const QString& customerID, bool* loaded)
{
    const int days = DeliveredDays(SharedPreferences().FinishJobList());
    bool read = false;
    const QList<OrderPtr> orders = ListOrders(
        URL(), "GetOrdersByCustomerID", &read,
        [&](SoapMethod_& call) {
            call.Parameter("customerID", customerID);
            call.Parameter("deliveredDays", days);
            call.Parameter("sortOrder", 17);
        },
        &mLastReach);
    if (loaded)
        *loaded = read;
    if (read)
        Settle(orders, customerID, true);
    return orders;
}

QList<OrderPtr> wsOrderService::GetOrdersBySearchStringCustomerID(const QString& searchString,
                                                                  const QString& customerID, bool* loaded)
{
    bool read = false;
    const QList<OrderPtr> orders = ListOrders(
        URL(), "GetOrdersBySearchStringCustomerID", &read,
        [&](SoapMethod_& call) {
            call.Parameter("searchString", searchString);
            call.Parameter("customerID", customerID);
        },
        &mLastReach);
    if (loaded)
        *loaded = read;
    if (read)
        Settle(orders, customerID, false);
    return orders;
}

CustomDateTimePtr wsOrderService::GetServerUTCTime()
{
    const auto result = wsCall::Invoke(URL(), "GetServerUTCTime", {}, &mLastReach);
    const QString time = result ? result->Text() : QString();
    if (!IsServiceTime(time))
        return nullptr;
    return std::make_shared<CustomDateTime>(time);
}

bool wsOrderService::UpdateOrder(const QString& orderID, const QString& propertyName,
                                 const QString& propertyValue)
{
    // A change that the record of open changes could not keep, should its answer be lost, is
    // not sent.
    if (const std::optional<CallOutcome> held = OrderDoubts::Keepable(orderID, propertyName)) {
        mLastReach = *held;
        return false;
    }
    return wsCall::Invoke(
               URL(), "UpdateOrder",
               [&](SoapMethod_& call) {
                   call.Parameter("orderID", orderID);
                   call.Parameter("propertyName", propertyName);
                   call.Parameter("propertyValue", propertyValue);
               },
               &mLastReach)
        .has_value();
}
