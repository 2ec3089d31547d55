#include "services/wsOrderService.h"

int wsOrderService::CreateOrder(const OrderPtr& order) { return order ? 0 : -1; }
OrderPtr wsOrderService::GetOrderByID(const QString&) { return nullptr; }
QList<OrderPtr> wsOrderService::GetOrdersByCustomerID(const QString&) { return {}; }
QList<OrderPtr> wsOrderService::GetOrdersBySearchStringCustomerID(const QString&, const QString&) { return {}; }
CustomDateTimePtr wsOrderService::GetServerUTCTime() { return nullptr; }
bool wsOrderService::UpdateOrder(const QString&, const QString&, const QString&) { return false; }
QString wsOrderService::URL() const { return {}; }

int wsOrderService::DeliveredDays(int finishJobList)
{
    const long long d = static_cast<long long>(finishJobList) + 1;
    return (d < 0 || d > 31) ? 15 : static_cast<int>(d);
}
