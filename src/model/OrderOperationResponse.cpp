/*
 * Binds the nine properties of a production record and works out how long the run took. The start
 * and end stay stored as text and are parsed anew on each OperationDuration call, so the result
 * follows later changes to either property.
 */
#include "model/OrderOperationResponse.h"

#include "model/CustomDateTime.h"

namespace {
constexpr PropertyDef kOrderOperationResponseDefs[] = {
    {"StrOperationStart", "string"}, {"StrOperationEnd", "string"}, {"OperationQuantity", "integer"},
    {"StrClipping", "string"},       {"StrMasking", "string"},      {"StrColorCorrection", "string"},
    {"StrComposing", "string"},      {"StrAlphaMask", "string"},    {"StrVectorization", "string"},
};
} // namespace

OrderOperationResponse::OrderOperationResponse()
{
    BeginUpdate();
    InitProperties();
}

void OrderOperationResponse::InitProperties()
{
    static const auto descs = MakePropertyDescriptions(kOrderOperationResponseDefs);
    // Same order as kOrderOperationResponseDefs: a property inserted in one list must take the
    // same place in the other.
    static constexpr Property_ OrderOperationResponse::*fields[] = {
        &OrderOperationResponse::m_StrOperationStart, &OrderOperationResponse::m_StrOperationEnd,
        &OrderOperationResponse::m_OperationQuantity, &OrderOperationResponse::m_StrClipping,
        &OrderOperationResponse::m_StrMasking,        &OrderOperationResponse::m_StrColorCorrection,
        &OrderOperationResponse::m_StrComposing,      &OrderOperationResponse::m_StrAlphaMask,
        &OrderOperationResponse::m_StrVectorization,
    };
    BindProperties(fields, descs);
}

qint64 OrderOperationResponse::OperationDuration() const
{
    const CustomDateTime start(m_StrOperationStart.Text());
    const CustomDateTime end(m_StrOperationEnd.Text());
    // A run still lacking its end gives 0 here. With both set, 10:00:00 to 10:01:30 gives 90, and
    // an end before the start gives a negative number.
    if (!start.IsSet() || !end.IsSet())
        return 0;
    // Service dates are UTC: no daylight-saving change can stretch or shrink a run.
    return end.UTCSecsSinceEpoch() - start.UTCSecsSinceEpoch();
}
