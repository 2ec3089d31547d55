/*
 * Builds one transfer item, moving its by-value arguments into the members.
 */
#include "transfer/TransferFile.h"

#include <utility>

TransferFile::TransferFile(FileClassPtr file, QString url, TransferModule::enumTransferType type)
    : mFile(std::move(file)), mTransferUrl(std::move(url)), mTransferType(type)
{
}
