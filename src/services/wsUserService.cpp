#include "services/wsUserService.h"

CompanyPtr wsUserService::GetCompanyByID(const QString&) { return nullptr; }
CustomerPtr wsUserService::GetCustomerByUserID(const QString&) { return nullptr; }
QList<CustomerPtr> wsUserService::GetCustomersByCustomerID(const QString&) { return {}; }
LocationPtr wsUserService::GetLocationByID(const QString&) { return nullptr; }
OrderStatusPtr wsUserService::GetOrderStatusByID(int) { return nullptr; }
UserPtr wsUserService::GetUserByID(const QString&) { return nullptr; }
QString wsUserService::Login(const QString&, const QString&) { return {}; }
bool wsUserService::SendMail(const QString&, const QString&, const QString&, const QString&, const QString&)
{
    return false;
}
void wsUserService::SendNewMailByCustomerID(const QString&, const QString&, const QString&) {}
QString wsUserService::URL() const { return {}; }
