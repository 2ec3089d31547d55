#pragma once

#include "model/AbstractObject.h"
#include "model/ModelTypes.h"
#include "model/Property_.h"

#include <memory>

// The service's record of one person working for a customer. The record's password is
// never kept: the reader drops it.
class User : public AbstractObject, public std::enable_shared_from_this<User> {
  public:
    User();

    // Reads one child element; a PWD element is discarded unread.
    void AddProperty(const QDomNode& node) override;
    using AbstractObject::AddProperty;

    Property_* FirstName() const { return const_cast<Property_*>(&m_FirstName); }
    Property_* LanguageID() const { return const_cast<Property_*>(&m_LanguageID); }
    Property_* LastName() const { return const_cast<Property_*>(&m_LastName); }
    Property_* LocationID() const { return const_cast<Property_*>(&m_LocationID); }
    Property_* UserID() const { return const_cast<Property_*>(&m_UserID); }
    // Mail as text; "" while it has no value.
    QString GetMail() const;
    // The user's location, fetched once it is found; nullptr for an empty or all-zero
    // LocationID (no request) or when the request finds nothing (asked again next time).
    LocationPtr Location();

  private:
    void InitProperties();

    Property_ m_UserID;
    Property_ m_LanguageID;
    Property_ m_LocationID;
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

    LocationPtr m_Location;
};
