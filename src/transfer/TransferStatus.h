#pragma once

#include "transfer/TransferFile.h"
#include "transfer/TransferModule.h"

#include <QList>
#include <QString>

#include <memory>

// A transfer run: its items in order, its direction, state and error text, and the totals
// and counters that the progress display shows. The engine moves the counters.
class TransferStatus {
  public:
    // TotalByteToTransfer is the sum of the local files' lengths for an upload and of the
    // entries' server sizes for a download.
    TransferStatus(const QList<TransferFilePtr>& items, TransferModule::enumTransferType type);
    virtual ~TransferStatus() = default;

    // Always "": no estimate of the remaining time is made.
    virtual QString GetTotalTransferRemainTime() const { return {}; }
    // The item list as given (shared with the caller's list, not a deep copy).
    virtual const QList<TransferFilePtr>& GetTransferFiles() const { return mTransferFiles; }

    TransferModule::enumTransferType Type() const { return mType; }
    TransferModule::enumTransferStatus Status() const { return mStatus; }
    void Status(TransferModule::enumTransferStatus status) { mStatus = status; }
    const QString& ErrorMessage() const { return mErrorMessage; }
    void ErrorMessage(const QString& text) { mErrorMessage = text; }

    qint64 TotalFiles() const { return mTotalFiles; }
    // Items started so far, the current one included.
    qint64 TotalTranferFiles() const { return mTotalTranferFiles; }
    void TotalTranferFiles(qint64 count) { mTotalTranferFiles = count; }
    qint64 TotalByteToTransfer() const { return mTotalByteToTransfer; }
    qint64 TotalTransferByte() const { return mTotalTransferByte; }
    void TotalTransferByte(qint64 bytes) { mTotalTransferByte = bytes; }

    const QString& CurrentTransferFileName() const { return mCurrentTransferFileName; }
    void CurrentTransferFileName(const QString& name) { mCurrentTransferFileName = name; }
    // The current item's request size and the bytes of it moved so far.
    qint64 CurrentByteToTransfer() const { return mCurrentByteToTransfer; }
    void CurrentByteToTransfer(qint64 bytes) { mCurrentByteToTransfer = bytes; }
    qint64 CurrentTransferByte() const { return mCurrentTransferByte; }
    void CurrentTransferByte(qint64 bytes) { mCurrentTransferByte = bytes; }
    // The current request's average speed, bytes per second.
    double TransferSpeed() const { return mTransferSpeed; }
    void TransferSpeed(double bytesPerSecond) { mTransferSpeed = bytesPerSecond; }

  private:
    QList<TransferFilePtr> mTransferFiles;
    TransferModule::enumTransferType mType;
    TransferModule::enumTransferStatus mStatus = TransferModule::enumTransferStatus::Waiting;
    QString mErrorMessage;
    qint64 mTotalFiles = 0;
    qint64 mTotalTranferFiles = 0;
    qint64 mTotalByteToTransfer = 0;
    qint64 mTotalTransferByte = 0;
    QString mCurrentTransferFileName;
    qint64 mCurrentByteToTransfer = 0;
    qint64 mCurrentTransferByte = 0;
    double mTransferSpeed = 0.0;
};

using TransferStatusPtr = std::shared_ptr<TransferStatus>;
