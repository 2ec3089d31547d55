#pragma once

#include "transfer/TransferFile.h"
#include "transfer/TransferStatus.h"

#include <QString>

#include <variant>

// One display update: Left is the kind text (TransferModule::kKindTransferStatus or
// kKindTransferFile), Right the run or the item it is about.
struct Pair {
    QString Left;
    std::variant<std::monostate, TransferStatusPtr, TransferFilePtr> Right;

    // Right as that kind; nullptr when it holds the other kind or nothing.
    TransferStatusPtr Status() const;
    TransferFilePtr File() const;
};
