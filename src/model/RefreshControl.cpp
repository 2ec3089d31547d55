/*
 * Keeps a list of observer pointers that is created by the first add. The observers are not owned:
 * clearing or destroying the list leaves them alive.
 */
#include "model/RefreshControl.h"

#include <algorithm>

RefreshControl::~RefreshControl()
{
    RemovAllRefreshControl();
}

void RefreshControl::AddRefreshControl(RefreshControl* observer)
{
    if (!m_RefreshControls)
        m_RefreshControls = std::make_unique<std::vector<RefreshControl*>>();
    auto& list = *m_RefreshControls;
    if (std::find(list.begin(), list.end(), observer) == list.end())
        list.push_back(observer);
}

void RefreshControl::RemovRefreshControl(RefreshControl* observer)
{
    if (!m_RefreshControls)
        return;
    auto& list = *m_RefreshControls;
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

void RefreshControl::RemovAllRefreshControl()
{
    m_RefreshControls.reset();
}

std::vector<RefreshControl*> RefreshControl::RefreshControls() const
{
    // Returns a copy, so a caller may add or remove observers while walking the result.
    return m_RefreshControls ? *m_RefreshControls : std::vector<RefreshControl*>{};
}
