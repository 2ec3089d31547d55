/*
 * Registers the service pages on one FakeService; their handlers work on this object's members by
 * reference, so it must stay in place while they can run.
 */
#include "fakeservice/FakeLocalService.h"

#include "fakeservice/FakeFileService.h"
#include "fakeservice/FakeOrderService.h"
#include "fakeservice/FakeTransferPages.h"
#include "fakeservice/FakeUpdateService.h"
#include "fakeservice/FakeUserService.h"
#include "fakeservice/FakeVersionService.h"

FakeLocalService::FakeLocalService(FakeData data) : m_data(std::move(data))
{
    FakeUserService::Register(m_service, m_data);
    FakeOrderService::Register(m_service, m_data);
    FakeFileService::Register(m_service, m_data);
    FakeVersionService::Register(m_service, m_data);
    FakeUpdateService::Register(m_service);
    FakeTransferPages::Register(m_service, m_data, m_contents);
}

void FakeLocalService::WithData(const std::function<void(FakeData&)>& action)
{
    // Runs under the mutex that SOAP and page handlers hold, so action sees none of their
    // operations half done.
    m_service.Locked([&] { action(m_data); });
}
