#pragma once

#include "model/ModelTypes.h"
#include "model/UserLookup.h"

#include "services/wsCall.h"

#include <QList>
#include <QString>

// Client of the user service (UserServices.asmx). Holds no data but how far its last call got:
// every operation is one SOAP call. Failures never throw and show nothing; they give the empty result
// (nullptr, an empty list, the empty text, false). Operations are virtual so that tests
// of the model can put an in-memory fake in place through WebServices::SetUserService.
class wsUserService : public UserLookup {
  public:
    CompanyPtr GetCompanyByID(const QString& companyID) override;
    CustomerPtr GetCustomerByUserID(const QString& userID) override;
    QList<CustomerPtr> GetCustomersByCustomerID(const QString& customerID) override;
    LocationPtr GetLocationByID(const QString& locationID) override;
    OrderStatusPtr GetOrderStatusByID(int orderStatusID) override;
    UserPtr GetUserByID(const QString& userID) override;

    // The user's identifier. The empty GUID without a request when uid or pwd is empty;
    // the empty text when the call fails or the answer is not a GUID. reach, when given, learns
    // how the call ended (not reached, unreadable, an error, done); it stays done when no request
    // was sent.
    virtual QString Login(const QString& uid, const QString& pwd, wsCall::Reach* reach = nullptr);

    // True when the call succeeded (no transport error, no fault); the reply says nothing
    // about whether the mail went out. LastOutcome tells how a failed call ended.
    virtual bool SendMail(const QString& sallerGuid, const QString& fromAddress, const QString& toAddress,
                          const QString& subject, const QString& body);
    virtual void SendNewMailByCustomerID(const QString& customerID, const QString& subject,
                                         const QString& body);

    // Page URL, formed from the current base URL at every call.
    QString URL() const;

    // How the last call ended: a caller whose lookup came back empty tells a service that said
    // no from a call that failed.
    CallOutcome LastOutcome() const override { return mLastReach; }

  private:
    wsCall::Reach mLastReach;
};
