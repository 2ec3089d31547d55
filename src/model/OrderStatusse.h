#pragma once

#include "model/ModelTypes.h"

#include <QHash>
#include <QtGlobal>

// Order states by number, fetched from the user service on first request and kept for
// the process. A failed fetch is not remembered.
class OrderStatusse {
  public:
    // The state of that number, or nullptr. A state that the service answers under another
    // number is returned as it came and kept under its own number (unless held already).
    OrderStatusPtr OrderStatus(int orderStatusID);
    qsizetype Count() const { return mEntries.size(); }
    bool HasKey(qint64 key) const { return mEntries.contains(key); }

  private:
    void Add(const OrderStatusPtr& status);

    QHash<qint64, OrderStatusPtr> mEntries;
};
