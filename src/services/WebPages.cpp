/*
 * Builds the https addresses of two pages on the jobs host. Both public functions go through Page,
 * which differs per call only in path and query key.
 */
#include "services/WebPages.h"

#include "model/ModelConstants.h"

#include <QUrlQuery>

namespace {

QUrl Page(const char* path, const QString& key, const QString& id)
{
    // Checked before anything is built, so text of another form does not reach the query.
    if (!ModelConstants::IsGuidText(id))
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(WebPages::kJobsWebHost));
    url.setPath(QString::fromLatin1(path));
    QUrlQuery query;
    query.addQueryItem(key, id);
    url.setQuery(query);
    return url;
}

} // namespace

namespace WebPages {

QUrl SellerOrderPage(const QString& orderID)
{
    return Page("/Seller.aspx", QStringLiteral("orderID"), orderID);
}

QUrl CustomerBillsPage(const QString& userID)
{
    return Page("/CustomerBills.aspx", QStringLiteral("UserID"), userID);
}

} // namespace WebPages
