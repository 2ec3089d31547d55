/*
 * Reads Right through std::get_if, which yields null instead of throwing on another kind.
 */
#include "transfer/Pair.h"

TransferStatusPtr Pair::Status() const
{
    const auto* run = std::get_if<TransferStatusPtr>(&Right);
    return run ? *run : nullptr;
}

TransferFilePtr Pair::File() const
{
    const auto* item = std::get_if<TransferFilePtr>(&Right);
    return item ? *item : nullptr;
}
