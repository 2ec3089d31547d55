#pragma once

#include "model/AbstractObject.h"
#include "model/Property_.h"

#include <QString>

// One of the service's order states.
class OrderStatus : public AbstractObject {
  public:
    // The service's two in-house customer accounts: they also see their orders in
    // production whose state is hidden from customers.
    static inline const QString kInHouseCustomerID1 = QStringLiteral("3f6d2b91-7c4e-4a1f-9e08-5b2c71d4a6e3");
    static inline const QString kInHouseCustomerID2 = QStringLiteral("a84c0e57-2d19-4b6a-8f73-c1e9046b28d5");

    OrderStatus();

    void AddProperty(const QDomNode& node) override { ReadPropertyNode(node); }
    using AbstractObject::AddProperty;

    Property_* OrderStatusID() const { return const_cast<Property_*>(&m_OrderStatusID); }
    Property_* TextDE() const { return const_cast<Property_*>(&m_TextDE); }
    Property_* TextEN() const { return const_cast<Property_*>(&m_TextEN); }
    // StrVisibleForCustomer is "t" (any case).
    bool VisibleForCustomer() const;
    // Whether the base customer is one of the in-house accounts; False without one.
    bool ShowHelpJobs() const;

  private:
    void InitProperties();

    Property_ m_OrderStatusID;
    Property_ m_TextDE;
    Property_ m_TextEN;
    Property_ m_StrVisibleForCustomer;
    Property_ m_StrVisibleForStaffer;
};
