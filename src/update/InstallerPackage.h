#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The checks and the writing of a downloaded installer.
namespace InstallerPackage {

enum class Verdict { Ok, TooFewBytes, TooManyBytes, NoChecksum, ChecksumMismatch };

// The largest installer taken. It is held in memory whole, so the feed's claim alone may not
// decide how much that is.
inline constexpr qint64 kMaxInstallerBytes = 512LL * 1024 * 1024;

// Length first, then the MD5 text (hex, letter case ignored). An installer without a
// checksum is never taken.
Verdict Verify(const QByteArray& content, qint64 expectedLength, const QString& expectedMd5);
// The MD5 digest in lower-case hex.
QString Md5Text(const QByteArray& content);
// The MD5 text of a file's content; empty when it cannot be read.
QString Md5OfFile(const QString& path);

// The first free name in the folder: "install.exe", then "install1.exe", "install2.exe", ...
QString FindTempFile(const QString& folder);
// Writes the installer into a new private folder (0700) of the temporary folder, created
// exclusively and never over an existing file. The path, or nothing when it could not be
// written completely (a partial file is removed).
std::optional<QString> Write(const QByteArray& content);

// The message of a failed transfer; nothing for a stopped one (result 42).
std::optional<QString> NetworkErrorText(const QString& networkError, int result, long status);

} // namespace InstallerPackage
