/*
 * Keeps one process-wide count of live Scope objects and emits only when it leaves or returns to
 * zero, so overlapping calls cause no further signals.
 */
#include "common/ServiceCalls.h"

ServiceCalls* ServiceCalls::Instance()
{
    static auto* instance = new ServiceCalls;
    return instance;
}

std::atomic<int>& ServiceCalls::Count()
{
    static std::atomic<int> count{0};
    return count;
}

int ServiceCalls::Running()
{
    return Count().load();
}

ServiceCalls::Scope::Scope()
{
    if (Count().fetch_add(1) == 0)
        emit Instance()->RunningChanged(true);
}

ServiceCalls::Scope::~Scope()
{
    if (Count().fetch_sub(1) == 1)
        emit Instance()->RunningChanged(false);
}
