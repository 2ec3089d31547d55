/*
 * Holds one process-wide service pointer; Install replaces it and Installed hands out a shared
 * copy, null before the first Install.
 */
#include "model/ServerFileService.h"

namespace {

std::shared_ptr<ServerFileService>& Slot()
{
    static std::shared_ptr<ServerFileService> installed;
    return installed;
}

} // namespace

std::shared_ptr<ServerFileService> ServerFileService::Installed()
{
    return Slot();
}

void ServerFileService::Install(std::shared_ptr<ServerFileService> service)
{
    Slot() = std::move(service);
}
