/*
 * Holds a site record as four Property_ members that AddProperty fills from XML nodes. The
 * accessors are const yet return writable pointers into the object itself, so such a pointer is
 * valid only while the Location lives.
 */
#pragma once

#include "model/AbstractObject.h"
#include "model/Property_.h"

// The service's record of a site.
class Location : public AbstractObject {
  public:
    Location();

    void AddProperty(const QDomNode& node) override { ReadPropertyNode(node); }
    using AbstractObject::AddProperty;

    Property_* Info() const { return const_cast<Property_*>(&m_Info); }
    Property_* LocationID() const { return const_cast<Property_*>(&m_LocationID); }
    Property_* Name() const { return const_cast<Property_*>(&m_Name); }
    Property_* UTCDIFF() const { return const_cast<Property_*>(&m_UTCDIFF); }

  private:
    void InitProperties();

    Property_ m_LocationID;
    Property_ m_Name;
    Property_ m_Info;
    Property_ m_UTCDIFF;
};
