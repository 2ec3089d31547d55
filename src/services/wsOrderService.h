#pragma once

#include "model/ModelTypes.h"
#include "model/OrderLookup.h"
#include "orders/OrderUpdates.h"
#include "services/wsCall.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>

// Client of the order service (OrderServices.asmx). Holds no data but how far its last call
// got: every operation is one SOAP call. Every read that shows orders settles their changes
// whose end was not known (OrderDoubts::Seen). Failures never throw and show nothing. Operations are virtual
// so that tests of the orders can put an in-memory fake in place through WebServices::SetOrderService.
class wsOrderService : public OrderLookup, public OrderUpdates {
  public:
    // The new order's number; 0 when the call fails, -1 for a null order (no request).
    virtual int CreateOrder(const OrderPtr& order);
    // The failure when the call fails; an empty reply gives an order with default values.
    LookupAnswer<OrderPtr> GetOrderByID(const QString& orderID) override;
    LookupAnswer<QList<OrderPtr>> WholeOrderList(const QString& customerID) override;
    // The orders of a list call; loaded (when given) tells whether the call succeeded, so
    // that a failure is not taken for an empty list.
    virtual QList<OrderPtr> GetOrdersByCustomerID(const QString& customerID, bool* loaded = nullptr);
    virtual QList<OrderPtr> GetOrdersBySearchStringCustomerID(const QString& searchString,
                                                              const QString& customerID,
                                                              bool* loaded = nullptr);
    // The service's current UTC time; nullptr when the call fails or the reply is no valid
    // yyyyMMddHHmmss time, so a caller never writes an unset date.
    CustomDateTimePtr GetServerUTCTime() override;
    // True when the call succeeded (no transport error, no fault); the reply does not say
    // whether the value was stored.
    bool UpdateOrder(const QString& orderID, const QString& propertyName,
                     const QString& propertyValue) override;

    CallOutcome LastOutcome() const override { return mLastReach; }

    QString URL() const;

    // The deliveredDays value sent for a FinishJobList preference.
    static int DeliveredDays(qint64 finishJobList);

  private:
    // The orders a read showed settle their open changes; the read's own outcome stays the last.
    void Settle(const QList<OrderPtr>& orders, const QString& customerID, bool whole);

    wsCall::Reach mLastReach;
};
