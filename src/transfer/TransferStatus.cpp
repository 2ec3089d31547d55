#include "transfer/TransferStatus.h"

#include "model/FileClass.h"

#include <QFileInfo>

using TransferModule::enumTransferType;

TransferStatus::TransferStatus(const QList<TransferFilePtr>& items, enumTransferType type)
    : mTransferFiles(items), mType(type), mTotalFiles(items.size())
{
    for (const TransferFilePtr& item : items) {
        const FileClassPtr file = item ? item->File() : nullptr;
        if (!file)
            continue;
        if (type == enumTransferType::Upload)
            mTotalByteToTransfer +=
                file->LocalFileRef().isEmpty() ? 0 : QFileInfo(file->LocalFileRef()).size();
        else if (type == enumTransferType::Download)
            mTotalByteToTransfer += file->Size()->Value().toLongLong();
    }
}
