#pragma once

#include "model/AbstractObject.h"
#include "model/ModelTypes.h"
#include "model/Property_.h"

#include <memory>

// The company account at the service under which the logged-in user works.
// The record's password is never kept: the reader drops it.
class Customer : public AbstractObject, public std::enable_shared_from_this<Customer> {
  public:
    Customer();

    // Reads one child element; a PWD element is discarded unread.
    void AddProperty(const QDomNode& node) override;
    using AbstractObject::AddProperty;

    // The template order of new jobs, fetched once; nullptr without one (no request for an
    // empty or all-zero BaseOrderID) or when the request fails (asked again next time).
    OrderPtr BaseOrder();
    // Whether the customer names a template order at all; BaseOrder() then fails only when
    // the service cannot give it.
    bool HasBaseOrder() const;
    // The customer's location, fetched and kept the same way.
    LocationPtr Location();
    // CompanyDisplayName, or CompanyName when that is empty.
    QString CompanyDisplayName() const;
    // StrEnable is "t" (any case).
    bool Enable() const;
    // LanguageID when it is one of the languages of the text table, else empty.
    QString SupportedLanguageID() const;

    Property_* CompanyCode() const { return const_cast<Property_*>(&m_CompanyCode); }
    Property_* CompanyName() const { return const_cast<Property_*>(&m_CompanyName); }
    Property_* CustomerID() const { return const_cast<Property_*>(&m_CustomerID); }
    Property_* FirstName() const { return const_cast<Property_*>(&m_FirstName); }
    Property_* FTPLocalPath() const { return const_cast<Property_*>(&m_FTPLocalPath); }
    Property_* LanguageID() const { return const_cast<Property_*>(&m_LanguageID); }
    Property_* LastName() const { return const_cast<Property_*>(&m_LastName); }
    Property_* LocationID() const { return const_cast<Property_*>(&m_LocationID); }
    Property_* Mail() const { return const_cast<Property_*>(&m_Mail); }
    Property_* NewMailToSeller() const { return const_cast<Property_*>(&m_NewMailToSeller); }
    Property_* SallerID() const { return const_cast<Property_*>(&m_SallerID); }
    Property_* TradeNameID() const { return const_cast<Property_*>(&m_TradeNameID); }
    Property_* UID() const { return const_cast<Property_*>(&m_UID); }
    Property_* UserID() const { return const_cast<Property_*>(&m_UserID); }

  private:
    void InitProperties();

    Property_ m_NewMailToSeller;
    Property_ m_CustomerID;
    Property_ m_UserID;
    Property_ m_LanguageID;
    Property_ m_LocationID;
    Property_ m_SallerID;
    Property_ m_BaseOrderID;
    Property_ m_CompanyName;
    Property_ m_CompanyDisplayName;
    Property_ m_CompanyCode;
    Property_ m_FirstName;
    Property_ m_LastName;
    Property_ m_Info;
    Property_ m_UID;
    Property_ m_PWD; // always empty: the service's value is discarded when read
    Property_ m_Street;
    Property_ m_City;
    Property_ m_Phone;
    Property_ m_State;
    Property_ m_Zip;
    Property_ m_Mail;
    Property_ m_StrEnable;
    Property_ m_FTPLocalPath;
    Property_ m_TradeNameID;
    Property_ m_FibuKdNr;

    OrderPtr m_BaseOrder;
    LocationPtr m_Location;
};
