#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

// The bytes of the files in the local service's file stores. FakeData keeps only names and
// sizes; the bytes of uploaded files are kept on disk in a private temporary folder by file
// identifier, so that large uploads cost no memory. A file without kept bytes reads as a
// fixed pattern of its recorded size. Safe to use from the service's threads.
class FakeFileContents {
  public:
    FakeFileContents();

    // A new empty file for an upload in progress, or "" when none could be made.
    QString NewUpload();
    // Keeps a finished upload as the bytes of fileID, in place of earlier ones.
    bool Keep(const QString& uploadPath, const QString& fileID);
    // The file holding the bytes of fileID; "" when none were kept.
    QString StoredFile(const QString& fileID) const;

    // `length` bytes of the pattern from `offset` on.
    static QByteArray Pattern(qint64 offset, qint64 length);

  private:
    std::unique_ptr<QTemporaryDir> mFolder;
    mutable std::mutex mMutex;
    QMap<QString, QString> mFiles; // fileID (lower case) -> file
    int mNext = 0;
};
