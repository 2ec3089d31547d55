#pragma once

#include <QString>
#include <QUrl>

// Pages of the service's web site that the program opens in the browser.
namespace WebPages {

// The web host of the seller's and the customer's pages.
inline constexpr char kJobsWebHost[] = "jobs.orvenwald.com";

// The seller's page of an order; an empty address when orderID is not an identifier.
QUrl SellerOrderPage(const QString& orderID);
// The bills of a user's customer; an empty address when userID is not an identifier.
QUrl CustomerBillsPage(const QString& userID);

} // namespace WebPages
