#pragma once

#include "model/ModelTypes.h"
#include "transfer/TransferModule.h"

#include <QString>

#include <memory>

// One item of a transfer run: a server file entry with its request URL, direction, state
// and error text. The engine sets the state once, when it is done with the item.
class TransferFile {
  public:
    TransferFile(FileClassPtr file, QString url, TransferModule::enumTransferType type);
    virtual ~TransferFile() = default;

    // Upload: LocalFileRef is the file to send, StrPath where it goes. Download: Name, Size
    // and StrPath describe the server file, LocalFileRef is the file to write.
    const FileClassPtr& File() const { return mFile; }
    const QString& TransferUrl() const { return mTransferUrl; }
    TransferModule::enumTransferType TransferType() const { return mTransferType; }

    TransferModule::enumTransferStatus Status() const { return mStatus; }
    void Status(TransferModule::enumTransferStatus status) { mStatus = status; }
    const QString& ErrorMessage() const { return mErrorMessage; }
    void ErrorMessage(const QString& text) { mErrorMessage = text; }
    // An upload whose file the service took; its check after the upload may still have failed.
    bool Sent() const { return mSent; }
    void Sent(bool sent) { mSent = sent; }

  private:
    FileClassPtr mFile;
    QString mTransferUrl;
    TransferModule::enumTransferType mTransferType;
    TransferModule::enumTransferStatus mStatus = TransferModule::enumTransferStatus::Waiting;
    QString mErrorMessage;
    bool mSent = false;
};

using TransferFilePtr = std::shared_ptr<TransferFile>;
