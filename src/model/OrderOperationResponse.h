#pragma once

#include "model/AbstractObject.h"
#include "model/Property_.h"

#include <QtGlobal>

// One record of production work on an order: a run's start and end, how many images it
// processed and which editing operations it covered.
class OrderOperationResponse : public AbstractObject {
  public:
    OrderOperationResponse();

    void AddProperty(const QDomNode& node) override { ReadPropertyNode(node); }
    using AbstractObject::AddProperty;
    bool ReadsPlainNodes() const override { return true; }

    Property_* OperationQuantity() const { return const_cast<Property_*>(&m_OperationQuantity); }
    // Seconds from the run's start to its end (UTC instants, truncated toward zero);
    // 0 unless both times are valid service dates.
    qint64 OperationDuration() const;

  private:
    void InitProperties();

    Property_ m_StrOperationStart;
    Property_ m_StrOperationEnd;
    Property_ m_OperationQuantity;
    Property_ m_StrClipping;
    Property_ m_StrMasking;
    Property_ m_StrColorCorrection;
    Property_ m_StrComposing;
    Property_ m_StrAlphaMask;
    Property_ m_StrVectorization;
};
