/*
 * Turns byte counts and transfer directions into display text and builds the request URLs of the
 * transfer pages. Both URL builders first pass the base through PageBase and return an empty
 * string when it is refused, then append their values coded by URLEncoding. No state is kept
 * between calls.
 */
#include "transfer/TransferModule.h"

#include <QUrl>

#include <cmath>

namespace TransferModule {

namespace {

constexpr double kKilo = 1024.0;

// Scheme, host, port and path of an https base URL, ending in "/"; empty for anything else.
QString PageBase(const QString& baseUrl)
{
    const QUrl url(baseUrl, QUrl::StrictMode);
    // QUrl lowers the scheme's case, so "HTTPS" passes too. A base with a user name or password is
    // refused whole rather than stripped.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return {};
    QString base = url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
    // Without the slash a path "/app" would run into the page name as "/appUpload.aspx".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

} // namespace

QString FormatBytes(qint64 count)
{
    const double n = static_cast<double>(count);
    if (count < 1024)
        return QString::number(count) + QStringLiteral(" Bytes");
    // The unit is chosen before rounding: 1536 gives "2 KB", and 1048575 still gives "1024 KB",
    // not "1.0 MB".
    if (n < kKilo * kKilo)
        return QString::number(std::llround(n / kKilo)) + QStringLiteral(" KB");
    if (n < kKilo * kKilo * kKilo)
        return QString::number(n / (kKilo * kKilo), 'f', 1) + QStringLiteral(" MB");
    if (n < kKilo * kKilo * kKilo * kKilo)
        return QString::number(n / (kKilo * kKilo * kKilo), 'f', 3) + QStringLiteral(" GB");
    if (n < kKilo * kKilo * kKilo * kKilo * kKilo)
        return QString::number(n / (kKilo * kKilo * kKilo * kKilo), 'f', 3) + QStringLiteral(" TB");
    return QString::number(count);
}

QString GetTransferTypeAsString(enumTransferType type, bool running)
{
    switch (type) {
    case enumTransferType::Upload:
        return running ? QStringLiteral("Uploading...") : QStringLiteral("Upload");
    case enumTransferType::Download:
        return running ? QStringLiteral("Downloading...") : QStringLiteral("Download");
    }
    return {};
}

QString URLEncoding(const QString& text)
{
    QString coded = QString::fromLatin1(QUrl::toPercentEncoding(text));
    coded.replace(QLatin1String("+"), QLatin1String("%2b"));
    // "a b" is "a%20b" here and ends as "a+b". A literal "%20" in the text is already "%2520" and
    // is not matched.
    coded.replace(QLatin1String("%20"), QLatin1String("+"));
    return coded;
}

QString UploadUrl(const QString& baseUrl, const QString& customerID, const QString& strPath)
{
    const QString base = PageBase(baseUrl);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("Upload.aspx?id=") + URLEncoding(customerID) + QStringLiteral("&path=") +
           URLEncoding(strPath);
}

QString DownloadUrl(const QString& baseUrl, const QString& userID, const QString& ftpLocalPath,
                    const QString& strPath)
{
    const QString base = PageBase(baseUrl);
    if (base.isEmpty())
        return {};
    // No separator is added between root and entry path, so one of them must bring it.
    return base + QStringLiteral("FileDownload.aspx?userID=") + URLEncoding(userID) +
           QStringLiteral("&filePath=") + URLEncoding(ftpLocalPath) + URLEncoding(strPath);
}

} // namespace TransferModule
