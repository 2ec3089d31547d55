#include "services/WebPages.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

QUrl Page(const char* path, const QString& key, const QString& id)
{
    if (!WebPages::IsGuid(id))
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

bool IsGuid(const QString& text)
{
    static const QRegularExpression guid(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    return guid.match(text).hasMatch();
}

QUrl SellerOrderPage(const QString& orderID)
{
    return Page("/Seller.aspx", QStringLiteral("orderID"), orderID);
}

QUrl CustomerBillsPage(const QString& userID)
{
    return Page("/CustomerBills.aspx", QStringLiteral("UserID"), userID);
}

} // namespace WebPages
