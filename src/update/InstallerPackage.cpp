/*
 * Judges a downloaded installer held in memory, writes it to disk as an executable file and words
 * the message for a failed transfer. The functions share no state. Write checks nothing about the
 * content itself, so a caller needs Verdict::Ok from Verify first.
 */
#include "update/InstallerPackage.h"

#include "platform/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <curl/curl.h>

namespace InstallerPackage {

Verdict Verify(const QByteArray& content, qint64 expectedLength, const QString& expectedMd5)
{
    // The cheap length tests run before the hash. An expected length of 0, which is also what
    // UpdateFeed::LengthValue gives for text without a leading number, turns any non-empty content
    // into TooManyBytes.
    if (content.size() < expectedLength)
        return Verdict::TooFewBytes;
    if (content.size() > expectedLength)
        return Verdict::TooManyBytes;
    if (expectedMd5.trimmed().isEmpty())
        return Verdict::NoChecksum;
    if (Md5Text(content).compare(expectedMd5, Qt::CaseInsensitive) != 0)
        return Verdict::ChecksumMismatch;
    return Verdict::Ok;
}

QString Md5Text(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

QString Md5OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Reads the device to its end in pieces, so the file is never loaded whole. A failed read
    // gives the empty text, not the digest of a part.
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QString FindTempFile(const QString& folder)
{
    const QDir dir(folder);
    QString name = QStringLiteral("install.exe");
    // exists() follows links and is false for a dangling one, so the link test keeps such a name
    // from passing as free.
    for (int counter = 1; QFileInfo::exists(dir.filePath(name)) || QFileInfo(dir.filePath(name)).isSymLink();
         ++counter)
        name = QStringLiteral("install%1.exe").arg(counter);
    return dir.filePath(name);
}

std::optional<QString> Write(const QByteArray& content)
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vantorel-update-XXXXXX"));
    if (!folder.isValid())
        return std::nullopt;
    const QString path = FindTempFile(folder.path());
    // A partly written file is removed by CreateExclusive, the folder by QTemporaryDir.
    if (PrivateFiles::CreateExclusive(path, content) != PrivateFiles::Creation::Created)
        return std::nullopt;
    // Up to here an early return deletes the folder; from here it outlives this function, because
    // the returned path lies in it.
    folder.setAutoRemove(false);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

std::optional<QString> NetworkErrorText(const QString& networkError, int result, long status)
{
    QString detail;
    switch (result) {
    case CURLE_COULDNT_RESOLVE_PROXY:
        detail = QStringLiteral("Failed to find IP for proxy server.");
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        detail = QStringLiteral("Failed to find IP for update server.");
        break;
    case CURLE_COULDNT_CONNECT:
        detail = QStringLiteral("Failed to connect to server.");
        break;
    case CURLE_OUT_OF_MEMORY:
        detail = QStringLiteral("Out of memory.");
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        return std::nullopt;
    default:
        break;
    }
    // A known status replaces the text picked from the curl result: result 0 with status 404 ends
    // in "File not found on server."
    switch (status) {
    case 404:
        detail = QStringLiteral("File not found on server.");
        break;
    case 500:
        detail = QStringLiteral("Internal Server Error.");
        break;
    case 503:
        detail = QStringLiteral("Service Unavailable.");
        break;
    default:
        break;
    }
    return networkError + QStringLiteral("\r\n\r\nResult: ") + QString::number(result) +
           QStringLiteral(" Response: ") + QString::number(status) + QStringLiteral("\r\n") + detail;
}

} // namespace InstallerPackage
