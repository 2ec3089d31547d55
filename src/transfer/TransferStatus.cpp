#include "transfer/TransferStatus.h"

#include "model/FileClass.h"

#include <QFileInfo>

#include <limits>

using TransferModule::enumTransferType;

namespace {

// Listed sizes come from the service: one below 0 counts as 0, and the total stops at the
// largest 64-bit count instead of running over.
qint64 SizeSum(qint64 total, qint64 size)
{
    if (size <= 0)
        return total;
    return size > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max()
                                                             : total + size;
}

} // namespace

TransferStatus::TransferStatus(const QList<TransferFilePtr>& items, enumTransferType type)
    : mTransferFiles(items), mType(type), mTotalFiles(items.size())
{
    for (const TransferFilePtr& item : items) {
        const FileClassPtr file = item ? item->File() : nullptr;
        if (!file)
            continue;
        if (type == enumTransferType::Upload)
            mTotalByteToTransfer =
                SizeSum(mTotalByteToTransfer,
                        file->LocalFileRef().isEmpty() ? 0 : QFileInfo(file->LocalFileRef()).size());
        else if (type == enumTransferType::Download)
            mTotalByteToTransfer = SizeSum(mTotalByteToTransfer, file->Size()->Value().toLongLong());
    }
}
