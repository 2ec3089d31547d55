#pragma once

#include "model/EntityCache.h"
#include "model/ModelTypes.h"

#include <QtGlobal>

// Order states by number, fetched from the user service on first request and kept for
// the process. A failed fetch is not remembered.
class OrderStatusse : public EntityCache<OrderStatusPtr, qint64> {
  public:
    // The state of that number, or nullptr. A state that the service answers under another
    // number is returned as it came and kept under its own number (unless held already).
    OrderStatusPtr OrderStatus(int orderStatusID);
};
