#pragma once

#include <QString>
#include <QtGlobal>

// The direction and state values of a transfer run and the small functions around them.
namespace TransferModule {

enum class enumTransferType : qint64 { Upload = 0, Download = 1 };

enum class enumTransferStatus : qint64 { Waiting = 0, Running = 1, Completed = 2, Canceled = 3, Failed = 4 };

// The kind texts of the display updates (Pair::Left).
inline const QString kKindTransferStatus = QStringLiteral("TransferStatus");
inline const QString kKindTransferFile = QStringLiteral("TransferFile");

// A byte count as a short text: "1023 Bytes", "1 KB", "1.0 MB", "1.000 GB", "1.000 TB"; from
// 1024^5 on the digits alone.
QString FormatBytes(qint64 count);

// "Upload"/"Download", or "Uploading..."/"Downloading..." while running; "" for any other type.
QString GetTransferTypeAsString(enumTransferType type, bool running);

// A text made fit for a query value of the transfer pages: percent-encoded as UTF-8 (only
// letters, digits and "-._~" stay as they are), then a "+" becomes "%2b" and a space "+".
// Nothing else builds such a value.
QString URLEncoding(const QString& text);

// The request URL of an upload: the base URL's scheme, host, port and path + "Upload.aspx"
// with the query values id and path, each through URLEncoding. Empty when the base URL is
// not an https URL with a host (nothing is then requested).
QString UploadUrl(const QString& baseUrl, const QString& customerID, const QString& strPath);

// The request URL of a download: base + "FileDownload.aspx" with userID and filePath, the
// latter the coded customer root followed by the coded entry path. Empty as above.
QString DownloadUrl(const QString& baseUrl, const QString& userID, const QString& ftpLocalPath,
                    const QString& strPath);

} // namespace TransferModule
