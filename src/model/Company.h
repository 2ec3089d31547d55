/*
 * Holds one company record as four properties filled from XML nodes.
 */
#pragma once

#include "model/AbstractObject.h"
#include "model/Property_.h"

// A production company of the service.
class Company : public AbstractObject {
  public:
    Company();

    void AddProperty(const QDomNode& node) override { ReadPropertyNode(node); }
    using AbstractObject::AddProperty;

    // Points into this object, so the pointer must not outlive the company; const_cast allows the
    // call on a const company.
    Property_* Code() const { return const_cast<Property_*>(&m_Code); }
    Property_* CompanyID() const { return const_cast<Property_*>(&m_CompanyID); }

  private:
    void InitProperties();

    Property_ m_CompanyID;
    Property_ m_Code;
    Property_ m_Name;
    Property_ m_Info;
};
