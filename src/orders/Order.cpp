/*
 * Holds a job order as a table of properties and derives from them what the program shows: status,
 * progress, dates and folder names. Values come in from service nodes or plain texts, which mark
 * the order as existing there, or are copied from a template or a newer copy. The status is worked
 * out from which step user IDs are set, the latest step first. Finish, proof and cancellation
 * share RunStageAction, which records a plan, sends the step's time and then its user, and puts
 * old values back where the service did not take the new ones.
 */
#include "orders/Order.h"

#include "model/OrderLookup.h"

#include "common/Globals.h"
#include "common/ScopedFlag.h"
#include "model/BaseCustomerRules.h"
#include "model/Companies.h"
#include "model/Company.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelConstants.h"
#include "model/ModelGlobals.h"
#include "model/OrderOperationResponse.h"
#include "model/OrderStatus.h"
#include "model/OrderStatusse.h"
#include "model/PropertyDictionary.h"
#include "model/Property_.h"
#include "model/User.h"
#include "model/Users.h"
#include "orders/OrderCaptions.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderHeld.h"
#include "orders/OrderUpdates.h"
#include "settings/LeadingInteger.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QDomNode>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString GetText(const char* key)
{
    return Globals::TextItems().GetText(QString::fromLatin1(key));
}

// The shared descriptions (name, type names) of the order's properties, in table order.
const std::array<const PropertyDescription*, OrderFieldCount>& OrderDescs()
{
    // Built once, on the first call, and shared by all orders. Place i belongs to the same field
    // as place i of OrderFieldTable and m_Fields, which InitProperties relies on.
    static const std::array<const PropertyDescription*, OrderFieldCount> descs = [] {
        std::array<const PropertyDescription*, OrderFieldCount> s{};
        for (int i = 0; i < OrderFieldCount; ++i) {
            const OrderFieldInfo& f = OrderFieldTable[size_t(i)];
            s[size_t(i)] =
                PropertyDescription::Get(QString::fromLatin1(f.name), QString::fromLatin1(f.typeName));
        }
        return s;
    }();
    return descs;
}

// Ties an operation's t/f flag to the user IDs of its start and its end, so that the stage and
// progress rules loop over one table instead of naming each field.
struct Operation {
    OrderField flag, start, end;
};

// The six editing operations in the order the status texts take them.
constexpr Operation kOperations[] = {
    {OrderField::StrClipping, OrderField::ClippingStartByID, OrderField::ClippingEndByID},
    {OrderField::StrMasking, OrderField::MaskingStartByID, OrderField::MaskingEndByID},
    {OrderField::StrAlphaMask, OrderField::AlphaMaskStartByID, OrderField::AlphaMaskEndByID},
    {OrderField::StrColorCorrection, OrderField::ColorCorrectionStartByID,
     OrderField::ColorCorrectionEndByID},
    {OrderField::StrComposing, OrderField::ComposingStartByID, OrderField::ComposingEndByID},
    {OrderField::StrVectorization, OrderField::VectorizationStartByID, OrderField::VectorizationEndByID},
};

bool IsStatus(const QString& status, const char* word)
{
    return status.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Numbers from the service can be anything: a sum is taken exactly and then held to the
// 64-bit range instead of wrapping round. `turns` counts how often the running sum went
// past an end of the range (the true sum is sum + turns * 2^64).
template <class Records, class Value> qint64 ClampedSum(const Records& records, Value value)
{
    qint64 sum = 0;
    int turns = 0;
    for (const auto& record : records) {
        const qint64 add = value(*record);
        // The builtin stores the wrapped sum even when it reports an overflow, so adding can
        // simply go on. Adding 1 to the maximum wraps to the minimum with turns at 1; adding -1
        // next wraps back with turns at 0, and the exact maximum comes out. A check for overflow
        // alone would have lost that.
        if (__builtin_add_overflow(sum, add, &sum))
            turns += add > 0 ? 1 : -1;
    }
    // A turn left over means that the true total lies beyond this end, whatever the wrapped sum
    // reads.
    if (turns > 0)
        return std::numeric_limits<qint64>::max();
    if (turns < 0)
        return std::numeric_limits<qint64>::min();
    return sum;
}

// A fraction in 0..1; a zero divisor counts as done once anything was recorded.
double Fraction(double done, double expected)
{
    // Negative, infinite and NaN divisors take this way too. Fraction(3, 0) is 1 and Fraction(0,
    // 0) is 0.
    if (expected <= 0.0 || !std::isfinite(expected))
        return done > 0.0 ? 1.0 : 0.0;
    const double f = done / expected;
    // std::clamp would hand a NaN straight through to the rounding of the percentage, so a
    // quotient that is not finite is replaced before it.
    if (!std::isfinite(f))
        return 0.0;
    // Work beyond the estimate stays at 1: 12 done of 10 expected counts as complete, not as 120%.
    return std::clamp(f, 0.0, 1.0);
}

} // namespace

void Order::Register()
{
    // The maker registered for the name gives a new Order at each call, with the table's defaults
    // already in place.
    AbstractObject::RegisterEntity(QStringLiteral("order"),
                                   []() -> AbstractObjectPtr { return std::make_shared<Order>(); });
}

Order::Order()
{
    BeginUpdate();
    InitProperties();
}

Order::~Order() = default;

void Order::InitProperties()
{
    InitPropertyDictionary();
    m_isPersistend = false;
    m_ProductionReleaseValide = false;
    const auto& descs = OrderDescs();
    for (int i = 0; i < OrderFieldCount; ++i) {
        Property_& p = m_Fields[i];
        p.Constructor(this, descs[size_t(i)]);
        // The defaults go in without the change event, as nothing has been edited yet. Each new
        // order draws its own GUID where the table asks for one; the empty GUID stands for a
        // reference that names nobody.
        switch (OrderFieldTable[size_t(i)].defaultValue) {
        case OrderDefault::None:
            break;
        case OrderDefault::NewGuid:
            p.ValueWithoutEvent(Globals::NewGuid());
            break;
        case OrderDefault::EmptyGuid:
            p.ValueWithoutEvent(ModelConstants::EmptyGuid());
            break;
        case OrderDefault::One:
            p.ValueWithoutEvent(1);
            break;
        }
    }
    // The dictionary is given pointers to this order's own m_Fields, constructed by the loop
    // above. Values are therefore carried to another order with CloneFrom or TakeHeld, field by
    // field.
    for (Property_& p : m_Fields)
        AbstractObject::AddProperty(&p);
}

namespace {

bool IsOperationResponses(const QString& name)
{
    return name.compare(QLatin1String("OperationResponses"), Qt::CaseInsensitive) == 0;
}

} // namespace

void Order::AddProperty(const QDomNode& node)
{
    // Whatever the node, the order came from the service.
    m_isPersistend = true;
    // The registered properties have the first try. Only an element that was not taken as a
    // property is looked at as the list of operation records; other nodes are dropped.
    if (ReadPropertyNode(node) || !node.isElement())
        return;
    if (IsOperationResponses(node.nodeName()))
        OperationResponses(node);
}

void Order::AddPlainProperty(const QString& name, const QString& text)
{
    m_isPersistend = true;
    ReadPropertyText(name, text);
}

bool Order::HoldsEntities(const QString& name) const
{
    // A registered property of the same name would win, so the records are claimed only while
    // there is none.
    return IsOperationResponses(name) && !FindProperty(name);
}

void Order::AddHeldEntities(const QString&, const QList<AbstractObjectPtr>& entities)
{
    m_isPersistend = true;
    // The cast gives null for an entity of another type, which is then left out. Records are
    // appended, so a second call adds to those of the first.
    for (const AbstractObjectPtr& entity : entities)
        if (auto record = std::dynamic_pointer_cast<OrderOperationResponse>(entity))
            m_OperationResponses.append(std::move(record));
}

void Order::OperationResponses(const QDomNode& node)
{
    const AbstractObject* factory = Globals::StaticAbstractObject();
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // Anything that is no operation record is left out.
        if (auto record = std::dynamic_pointer_cast<OrderOperationResponse>(factory->XMLtoObject(child)))
            m_OperationResponses.append(std::move(record));
    }
}

// Makes a new order from the customer's template. The result is null without a base customer or
// without its template, so callers must check it. The order keeps its own fresh OrderID and its
// default quantity, since CloneFrom skips both; trade name and seller then come from the customer,
// over whatever the template held.
OrderPtr Order::Create()
{
    const CustomerPtr customer = Globals::Customers()->BaseCustomer();
    if (!customer)
        return nullptr;
    const OrderPtr templateOrder = customer->BaseOrder();
    if (!templateOrder)
        return nullptr;
    auto order = std::make_shared<Order>();
    order->CloneFrom(*templateOrder);
    order->TradeNameID()->SetValue(customer->TradeNameID()->Value());
    order->SallerID()->SetValue(customer->SallerID()->Value());
    return order;
}

// Helps to tell apart why Create gave null: false where there is no customer or HasBaseOrder
// denies a template. It does not look at the template itself, so the answer says something only
// after Create has failed.
bool Order::TemplateNotHad()
{
    const CustomerPtr customer = Globals::Customers()->BaseCustomer();
    return customer && customer->HasBaseOrder();
}

void Order::CloneFrom(const Order& source)
{
    if (&source == this)
        return;
    // Both orders have the same property set at the same places.
    for (int i = 0; i < OrderFieldCount; ++i) {
        const auto field = static_cast<OrderField>(i);
        // The ID must stay this order's own, or two orders would share one identity, and the count
        // belongs to the single job. The persisted mark and the operation records are not copied
        // either, so a clone of a saved template still counts as new.
        if (field == OrderField::OrderID || field == OrderField::Quantity)
            continue;
        m_Fields[i].ValueWithoutEvent(source.m_Fields[i].Value());
    }
}

// Brings this object to the state of another copy of the same order while pointers to it stay
// valid. Unlike CloneFrom it takes the quantity and the operation records as well; only the
// OrderID is left alone.
void Order::TakeHeld(const Order& copy)
{
    if (&copy == this)
        return;
    for (int i = 0; i < OrderFieldCount; ++i)
        if (static_cast<OrderField>(i) != OrderField::OrderID)
            m_Fields[i].ValueWithoutEvent(copy.m_Fields[i].Value());
    m_OperationResponses = copy.m_OperationResponses;
    // The release user may have changed with the copied ID. Without this reset ProductionReleaseBy
    // would go on giving the user it looked up before.
    m_ProductionReleaseBy.reset();
}

bool Order::IsSetReference(const QString& text)
{
    return !ModelConstants::IsUnsetID(text);
}

// Only the letter t, in either case, is true; an empty text, f or any other word reads as false.
bool Order::Flag(OrderField field) const
{
    return Text(field).compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

void Order::SetFlag(OrderField field, bool value)
{
    Field(field)->SetValue(value ? QStringLiteral("t") : QStringLiteral("f"));
}

// The operation and option flags from here on are thin pairs over Flag and SetFlag: the form
// without an argument reads, the one with a value writes.
bool Order::AlphaMask() const
{
    return Flag(OrderField::StrAlphaMask);
}
void Order::AlphaMask(bool value)
{
    SetFlag(OrderField::StrAlphaMask, value);
}
bool Order::Clipping() const
{
    return Flag(OrderField::StrClipping);
}
void Order::Clipping(bool value)
{
    SetFlag(OrderField::StrClipping, value);
}
bool Order::ColorCorrection() const
{
    return Flag(OrderField::StrColorCorrection);
}
void Order::ColorCorrection(bool value)
{
    SetFlag(OrderField::StrColorCorrection, value);
}
bool Order::Composing() const
{
    return Flag(OrderField::StrComposing);
}
void Order::Composing(bool value)
{
    SetFlag(OrderField::StrComposing, value);
}
bool Order::Masking() const
{
    return Flag(OrderField::StrMasking);
}
void Order::Masking(bool value)
{
    SetFlag(OrderField::StrMasking, value);
}
bool Order::Vectorization() const
{
    return Flag(OrderField::StrVectorization);
}
void Order::Vectorization(bool value)
{
    SetFlag(OrderField::StrVectorization, value);
}
bool Order::Express() const
{
    return Flag(OrderField::StrExpress);
}
void Order::Express(bool value)
{
    SetFlag(OrderField::StrExpress, value);
}
bool Order::AutoSighted() const
{
    return Flag(OrderField::StrAutoSighted);
}
bool Order::DeliverOnSaturday() const
{
    return Flag(OrderField::StrDeliverOnSaturday);
}
bool Order::DeliverOnSunday() const
{
    return Flag(OrderField::StrDeliverOnSunday);
}

QString Order::CompanyCode() const
{
    const QString id = Text(OrderField::ProductionCompanyID);
    // No company: the empty GUID, and an empty text likewise (no service call for either).
    if (!IsSetReference(id))
        return QStringLiteral("-");
    const CompanyPtr company = Globals::Companies()->Company(id);
    if (!company)
        return QStringLiteral("-");
    return company->Code()->Text();
}

CustomDateTime Order::LocalDate(OrderField field) const
{
    const CustomDateTime utc(Text(field));
    // A missing or unreadable date is handed back not set, before any offset is applied, so
    // callers can still test it with IsSet.
    if (!utc.IsSet())
        return utc;
    return utc.AddGMTOffset();
}

CustomDateTime Order::Created() const
{
    return LocalDate(OrderField::StrCreated);
}

// Either user ID is enough: a delivered order keeps its file access even where the creator is not
// filled in.
bool Order::FileAccess() const
{
    return IsSet(OrderField::DeliverByID) || IsSet(OrderField::CreatedByID);
}

// The latest step wins, so the tests run backwards through the job's life: with the created,
// released and approved IDs set the answer is READY, not NEW or INPROCESS. Cancellation beats
// everything, a finished job included. JobListRules and RequestedDeliver compare with these words,
// so a changed word must be changed there too.
QString Order::Status() const
{
    if (IsSet(OrderField::StornoByID))
        return QStringLiteral("STORNO");
    if (IsSet(OrderField::ProductionFinishByID))
        return QStringLiteral("FINISH");
    if (IsSet(OrderField::ApprovedByID)) {
        // Only under this seller check does the proof show as a status of its own; for other users
        // an approved order stays READY even when SellerCheckedByID is set.
        if (Globals::IsOrvenwaldSaller() && IsSet(OrderField::SellerCheckedByID))
            return QStringLiteral("PROOFED");
        return QStringLiteral("READY");
    }
    if (IsSet(OrderField::PartialDeliverByID))
        return QStringLiteral("PARTIAL");
    if (IsSet(OrderField::ProductionReleaseByID))
        return QStringLiteral("INPROCESS");
    if (IsSet(OrderField::CreatedByID))
        return QStringLiteral("NEW");
    return QStringLiteral("n/a");
}

OrderStatusPtr Order::OrderStatus() const
{
    // toInt gives 0 for an empty or non-numeric text, so such an order asks for status 0.
    return Globals::OrderStatusse()->OrderStatus(Text(OrderField::OrderStatusID).toInt());
}

// Follows the job through transfer, production and delivery. A missing download start or end
// decides at once, whatever later IDs are set. After the check only the delivery is open, and once
// that is set too the text is empty, as no production step is left to name.
QString Order::OrderProductionStatus() const
{
    if (!IsSet(OrderField::DownloadStartByID))
        return GetText("Label_Waitingfortransfer");
    if (!IsSet(OrderField::DownloadEndByID))
        return GetText("label_transfer");
    if (IsSet(OrderField::CheckedByID))
        return IsSet(OrderField::DeliverByID) ? QString() : GetText("label_delivery");
    return ProductionStageText();
}

// Tells three stages apart: nothing started, an ordered operation without an end, and all ordered
// operations ended. A start counts even for an operation whose flag is off, but only flagged ones
// can hold the job in production. With clipping and masking ordered and just clipping ended, the
// progress text is shown.
QString Order::ProductionStageText() const
{
    const bool anyStarted = std::any_of(std::begin(kOperations), std::end(kOperations),
                                        [this](const Operation& op) { return IsSet(op.start); });
    if (!anyStarted)
        return GetText("label_WaitingProductionstart");
    const bool anyOpen = std::any_of(std::begin(kOperations), std::end(kOperations),
                                     [this](const Operation& op) { return Flag(op.flag) && !IsSet(op.end); });
    if (anyOpen)
        return GetText("label_Production") + ProductionProgress();
    return GetText("label_Check");
}

qint64 Order::OperationDuration() const
{
    return ClampedSum(m_OperationResponses,
                      [](const OrderOperationResponse& record) { return record.OperationDuration(); });
}

qint64 Order::OperationQuantity() const
{
    // Each quantity as the whole number its text begins with; beyond 64 bits it is held at
    // the end of the range.
    return ClampedSum(m_OperationResponses, [](const OrderOperationResponse& record) {
        return SettingsText::LeadingInteger(record.OperationQuantity()->Text());
    });
}

// Gives a rounded percentage from two shares: pieces recorded against pictures times ordered
// operations, and time recorded against the estimate. For 10 pictures, factor 1, two operations
// and 12 pieces the first share is 12/20 = 0.6; with an average time of 30 and a duration of 120
// the second is 120/300 = 0.4. Their mean gives ": 50%".
QString Order::ProductionProgress() const
{
    const qint64 d = OperationDuration();
    const qint64 q = OperationQuantity();
    // Dots stand for no figures at all, which is not the same as a computed 0%.
    if (d == 0 && q == 0)
        return QStringLiteral("...");
    // An empty or unreadable quantity or factor reads as 0 and makes f 0. Fraction then gives 1 as
    // soon as anything positive was recorded.
    const double f = Text(OrderField::Quantity).toDouble() * Text(OrderField::EAFactor).toDouble();
    const int n = static_cast<int>(std::count_if(std::begin(kOperations), std::end(kOperations),
                                                 [this](const Operation& op) { return Flag(op.flag); }));
    const double pq = Fraction(double(q), n * f);
    const qint64 t = Text(OrderField::TimePerPictureAvg).toLongLong();
    // Without an average time of at least 1 there is no estimate to measure against, so the
    // quantity share decides alone instead of being averaged with a meaningless one.
    const double p = t >= 1 ? (Fraction(double(d), double(t) * f) + pq) / 2.0 : pq;
    return QStringLiteral(": ") + QString::number(std::lround(p * 100.0)) + QStringLiteral("%");
}

// Tests the latest step first, as Status does. Customers get a coarse line: from the sighting to
// the first delivery they read one text, where the seller's variant tells download, production,
// upload and quality check apart.
QString Order::CustomerStatus() const
{
    if (Globals::IsOrvenwaldSaller())
        return DetailedCustomerStatus();
    if (IsSet(OrderField::ProductionFinishByID))
        return GetText("Label_JobStatusFinish");
    if (IsSet(OrderField::ApprovedByID))
        return GetText("Label_JobStatusDeliver");
    if (IsSet(OrderField::PartialDeliverByID))
        return GetText("Label_JobStatusPartialDeliver");
    if (IsSet(OrderField::SightedByID))
        return GetText("Label_JobStatusInProcess");
    if (IsSet(OrderField::ProductionReleaseByID))
        return GetText("Label_JobStatusOrdered");
    if (!IsSet(OrderField::CreatedByID))
        return QStringLiteral("-");
    return GetText("Label_JobStatusNew");
}

QString Order::DetailedCustomerStatus() const
{
    if (IsSet(OrderField::ProductionFinishByID))
        return GetText("Label_JobStatusFinish");
    if (IsSet(OrderField::ApprovedByID))
        return GetText("Label_JobStatusDeliver");
    if (IsSet(OrderField::PartialDeliverByID))
        return GetText("Label_JobStatusPartialDeliver");
    if (IsSet(OrderField::DeliverByID))
        return GetText("Label_JobStatusQualityCheck");
    if (IsSet(OrderField::CheckedByID))
        return GetText("Label_JobStatusInUpload");
    // Reached only while CheckedByID is unset. That test stands above because the end of the
    // download stays set for the rest of the job and would otherwise keep the production text on
    // show after the check.
    if (IsSet(OrderField::DownloadEndByID))
        return ProductionStageText();
    if (IsSet(OrderField::DownloadStartByID))
        return GetText("Label_JobStatusInDownload");
    if (IsSet(OrderField::ProductionReleaseByID))
        return GetText("Label_JobStatusOrdered");
    if (!IsSet(OrderField::CreatedByID))
        return QStringLiteral("-");
    return GetText("Label_JobStatusNew");
}

// Once the job is approved the wish no longer matters, so READY, PROOFED and FINISH give the
// approval time instead. NEW, INPROCESS, PARTIAL and STORNO keep the requested date.
CustomDateTime Order::RequestedDeliver() const
{
    const QString status = Status();
    if (IsStatus(status, "FINISH") || IsStatus(status, "PROOFED") || IsStatus(status, "READY"))
        return LocalDate(OrderField::StrApproved);
    return LocalDate(OrderField::StrRequestedDeliver);
}

CustomDateTime Order::ProductionRelease() const
{
    return LocalDate(OrderField::StrProductionRelease);
}

// Keeps the user after the first successful lookup. A null answer is not kept, so the next call
// tries again. ProductionReleaseByAtHand tells beforehand whether the user is already there.
UserPtr Order::ProductionReleaseBy()
{
    if (m_ProductionReleaseBy)
        return m_ProductionReleaseBy;
    const QString id = Text(OrderField::ProductionReleaseByID);
    if (!IsSetReference(id))
        return nullptr;
    m_ProductionReleaseBy = Globals::Users()->User(id);
    return m_ProductionReleaseBy;
}

bool Order::ProductionReleaseByAtHand() const
{
    if (m_ProductionReleaseBy)
        return true;
    const QString id = Text(OrderField::ProductionReleaseByID);
    // An order without a release user counts as at hand too, because ProductionReleaseBy then
    // answers null without any lookup.
    return !IsSetReference(id) || Globals::Users()->HasKey(id);
}

QString Order::ProductionReleaseText()
{
    const UserPtr user = ProductionReleaseBy();
    if (!user)
        return QString();
    const QChar cr(13);
    // Three lines parted by character 13. The requested date is read from its own field, because
    // RequestedDeliver() would give the approval time once the order is READY.
    return user->FirstName()->Text() + QLatin1Char(' ') + user->LastName()->Text() + cr +
           GetText("Label_JobReleaseDate") + ProductionRelease().DateTimeDisplayString() + cr +
           GetText("Label_JobRquestDate") +
           LocalDate(OrderField::StrRequestedDeliver).DateTimeDisplayString();
}

QString Order::OrderFolderName() const
{
    // Each folder name is one path part: whatever the service sends, it cannot reach
    // outside the order's folder.
    const CustomerPtr customer = Globals::Customers()->BaseCustomer();
    const QString companyCode = customer ? customer->CompanyCode()->Text() : QString();
    // Number 4711 and company code AB make 4711_AB; without a customer the part after the
    // underscore is empty.
    return Globals::PathComponent(Text(OrderField::Number) + QLatin1Char('_') + companyCode);
}

QString Order::SubfolderNew() const
{
    // For number 4711 and code AB this is NEW\4711\4711_AB. The backslashes are added after each
    // part went through PathComponent, so they remain real separators.
    return QStringLiteral("NEW\\") + Globals::PathComponent(Text(OrderField::Number)) + QLatin1Char('\\') +
           OrderFolderName();
}

QString Order::SubfolderReady() const
{
    return QStringLiteral("READY\\") + Globals::PathComponent(Text(OrderField::Number));
}

QString Order::OrderFolderNameOLD(qint64 maxLength) const
{
    // The limit applies to the cleaned order name alone; number, company code and work code come
    // on top of it.
    return OrderFolderName() + QLatin1Char('_') + GetStringOrderWork() + QLatin1Char('_') +
           GetCleanedString(Text(OrderField::Name), maxLength);
}

// Under the seller check a name needs # as its first and eighth character, as in #123456#Shoes, so
// 8 characters are the least. They are counted as code points, so a character stored as a
// surrogate pair counts once. For other users any name that is not empty will do.
bool Order::CheckOrderName(const QString& name) const
{
    if (Globals::IsOrvenwaldSaller()) {
        const QList<uint> chars = name.toUcs4();
        return chars.size() > 7 && chars.at(0) == '#' && chars.at(7) == '#';
    }
    return !name.isEmpty();
}

// Reduces a text to ASCII letters, digits, plus, minus and underscore. Each other code point
// becomes one underscore, so "Größe 5" turns into "Gr__e_5". A limit of 0 or less gives an empty
// text.
QString Order::GetCleanedString(const QString& text, qint64 maxLength)
{
    const QList<uint> chars = text.toUcs4();
    QString out;
    qint64 kept = 0;
    for (uint c : chars) {
        if (kept >= maxLength)
            break;
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '+' || c == '-' || c == '_';
        out += keep ? QChar(char16_t(c)) : QLatin1Char('_');
        ++kept;
    }
    // Checked after the cut, which may itself have left a minus at the end. Only the last
    // character changes: "a--" becomes "a-_".
    if (out.endsWith(QLatin1Char('-')))
        out[out.size() - 1] = QLatin1Char('_');
    return out;
}

// One place per operation in a fixed order: clipping and composing alone give x--x. Alpha mask and
// vectorization have no place in this code, so it does not show them.
QString Order::GetStringOrderWork() const
{
    QString code;
    for (bool set : {Clipping(), Masking(), ColorCorrection(), Composing()})
        code += set ? QLatin1Char('x') : QLatin1Char('-');
    return code;
}

namespace {

// Each name a change sends, the field it sets, and whether it is one of the order's own changes
// (release, the steps after it, the stage actions) rather than an edit of the order page.
struct SentField {
    const char* name;
    OrderField field;
    bool ownChange;
};
// FieldSentAs and ChangedFields both read this table. A name missing here has no field, and a
// stage's time and user must both be marked as own changes for ChangedFields to give them.
constexpr SentField kSentFields[] = {
    {"Quantity", OrderField::Quantity, true},
    {"Express", OrderField::StrExpress, true},
    {"RequestedDeliver", OrderField::StrRequestedDeliver, true},
    {"ProductionRelease", OrderField::StrProductionRelease, true},
    {"ProductionReleaseBy", OrderField::ProductionReleaseByID, true},
    {"Sighted", OrderField::StrSighted, true},
    {"SightedBy", OrderField::SightedByID, true},
    {"ProductionFinish", OrderField::StrProductionFinish, true},
    {"ProductionFinishBy", OrderField::ProductionFinishByID, true},
    {"SellerChecked", OrderField::StrSellerChecked, true},
    {"SellerCheckedBy", OrderField::SellerCheckedByID, true},
    {"Storno", OrderField::StrStorno, true},
    {"StornoBy", OrderField::StornoByID, true},
    {"Name", OrderField::Name, false},
    {"Info", OrderField::Info, false},
    {"Clipping", OrderField::StrClipping, false},
    {"Masking", OrderField::StrMasking, false},
    {"AlphaMask", OrderField::StrAlphaMask, false},
    {"ColorCorrection", OrderField::StrColorCorrection, false},
    {"Composing", OrderField::StrComposing, false},
    {"Vectorization", OrderField::StrVectorization, false},
};

} // namespace

Property_* Order::FieldSentAs(const QString& propertyName) const
{
    // The names are matched with regard to case, unlike status words and flags. Null comes back
    // for an unknown name, so callers must test the result, which points into this order.
    for (const SentField& sent : kSentFields)
        if (propertyName == QLatin1String(sent.name))
            return Field(sent.field);
    return nullptr;
}

QList<Property_*> Order::ChangedFields() const
{
    QList<Property_*> fields;
    for (const SentField& sent : kSentFields)
        if (sent.ownChange)
            fields.append(Field(sent.field));
    return fields;
}

Order::ActionResult Order::ProductionFinish()
{
    // The three stage actions differ only in these arguments. The two names must belong to the two
    // fields just as kSentFields pairs them, since the plan records names and not fields.
    return RunStageAction(OrderField::StrProductionFinish, OrderField::ProductionFinishByID,
                          OrderDoubts::Action::Finish, QStringLiteral("ProductionFinish"),
                          QStringLiteral("ProductionFinishBy"));
}

Order::ActionResult Order::ProofFinish()
{
    return RunStageAction(OrderField::StrSellerChecked, OrderField::SellerCheckedByID,
                          OrderDoubts::Action::Proof, QStringLiteral("SellerChecked"),
                          QStringLiteral("SellerCheckedBy"));
}

Order::ActionResult Order::Storno()
{
    return RunStageAction(OrderField::StrStorno, OrderField::StornoByID, OrderDoubts::Action::Cancel,
                          QStringLiteral("Storno"), QStringLiteral("StornoBy"));
}

// Stamps a stage with the service's time and the current user. In order, it settles what earlier
// calls left open, checks that the action is still allowed, fetches the time, records the plan,
// sends the time and lastly the user. A return before the stamping leaves time and user as
// BeforeAction left them.
Order::ActionResult Order::RunStageAction(OrderField timeField, OrderField userField,
                                          OrderDoubts::Action action, const QString& timeName,
                                          const QString& userName)
{
    ActionResult result;
    // Service calls pump events, so a second click could start the same action again.
    if (m_actionRunning) {
        // Message gives nothing for a busy result, so the second click passes without a word to
        // the user.
        result.busy = true;
        return result;
    }
    // The order may be dropped from its list while a call pumps events; keep it alive.
    const OrderPtr self = weak_from_this().lock();
    // Clears the flag on each way out. It is declared after self so that it is destroyed first:
    // the flag lives in this order, and letting go of self may end the order.
    ScopedFlag running(m_actionRunning);

    // The shared pointer keeps this service alive through the calls below, even if another one
    // becomes current while events run.
    const std::shared_ptr<OrderUpdates> service = OrderUpdates::Current();
    if (!service)
        return result;
    Property_* time = Field(timeField);
    Property_* user = Field(userField);
    // An earlier change whose end is not known is asked of the service first: nothing is sent
    // again before it is known.
    const OrderDoubts::Decision decision = OrderDoubts::BeforeAction(*this, action);
    if (decision.Unknown()) {
        // Not read (nothing was open, and the read before the change failed), or an open change
        // still unknown: nothing is sent, and the words name why.
        result.cause = decision.settled ? decision.settled->read : CallOutcome::Refusal();
        result.settled = decision.told;
        result.unknown = true;
        return result;
    }
    result.settled = decision.told;
    if (decision.done && result.settled.text.isEmpty()) {
        // This program's earlier press went through.
        result.done = true;
        return result;
    }
    // Allows looks at the order as it stands after BeforeAction, which may just have read it
    // again, so the state shown before the click does not decide.
    if (!decision.go || !OrderDoubts::Allows(*this, action)) {
        // The order read again holds the action done already, or is no longer in a state for it:
        // nothing is sent, and the user reads why.
        result.noLonger = decision.shown;
        return result;
    }
    // Asked only for an action that goes on. Without the service's time nothing is stamped (never
    // the not-set date).
    const CustomDateTimePtr now = service->GetServerUTCTime();
    if (!now || !now->IsSet()) {
        result.cause = service->LastOutcome();
        return result;
    }
    const CustomerPtr customer = Globals::Customers()->BaseCustomer();
    const QString userID = customer ? customer->UserID()->Text() : QString();
    // Without a user ID the stage could not say who took it, so it ends here with nothing stamped
    // or sent.
    if (!IsSetReference(userID))
        return result;

    const QString orderID = Text(OrderField::OrderID);
    // The raw values serve putBack; the old time is also kept as text, because the plan carries it
    // beside the new one.
    const QVariant oldTime = time->Value();
    const QVariant oldUser = user->Value();
    const QString timeBefore = time->Text();
    time->SetValue(CustomDateTime(*now).ToDBDateTimeString());
    user->SetValue(userID);
    // Read back from the properties instead of from the values passed in, so the plan holds the
    // text that the fields themselves give.
    const QString sentTime = time->Text();
    const QString sentUser = user->Text();
    // Undoes both stamps and is used only as long as the time is not known to be stored. After the
    // commit just the user may go back, since the time then matches the service.
    const auto putBack = [&] {
        time->SetValue(oldTime);
        user->SetValue(oldUser);
    };

    // The whole plan is in the record before its first call: the stage's time (its commit point),
    // then its user.
    OrderDoubts::Doubt plan;
    plan.kind = OrderDoubts::Kind::StageAction;
    plan.orderID = orderID;
    plan.customerID = Text(OrderField::CustomerID);
    // decisive shows whether the action took place, owed is what must still follow. For a finish
    // the first holds ProductionFinish with its new and old time, the second ProductionFinishBy.
    plan.decisive = {{timeName, sentTime, timeBefore}};
    plan.owed = {{userName, sentUser}};
    const OrderDoubts::Begun begun = OrderDoubts::Begin(plan);
    // A plan that was not recorded is not sent: after a lost answer nothing would remember that
    // the change may have arrived.
    if (!begun.Kept()) {
        putBack();
        result.cause = begun.heldBack;
        return result;
    }
    const QString entry = begun.entry;
    plan.entry = entry;
    // The time is the commit point: the same runner as a release's steps up to its own.
    const std::shared_ptr<OrderLookup> lookup = OrderLookup::Current();
    if (!lookup) {
        putBack();
        // Nothing has been sent yet, so the plan recorded above is ended at once instead of
        // standing as an open change.
        OrderDoubts::Ended(entry, true, [](OrderDoubts::Doubt&) { return false; });
        result.cause = CallOutcome::Refusal();
        return result;
    }
    const OrderDoubts::CommitRun commit = OrderDoubts::RunToCommit(entry, *service, *lookup, *this, plan);
    if (!commit.committed) {
        // The local order keeps the old values where the time was not taken; the service's own, where
        // a read after a lost answer showed them.
        putBack();
        if (commit.movedOn) {
            // Another change moved the job on meanwhile: the order shows what the service holds.
            if (commit.read && !commit.read->Failed() && commit.read->Value())
                TakeHeld(*commit.read->Value());
            // Number and name are read after TakeHeld, so where a copy could be read the message
            // names the order as the service holds it.
            result.settled = {TextDictionary::ForDisplay(Globals::Text(commit.movedOn))
                                  .arg(Number()->Text(), Name()->Text()),
                              MessageBoxRequest::Icon::Warning};
            result.noLonger = true;
            return result;
        }
        result.cause = commit.cause;
        // While the end is still unknown, the outcome of the read goes into the message. Otherwise
        // a read that was made brings the service's time and user over the old values that putBack
        // restored.
        if (commit.unknown && commit.read)
            result.notReadAgain = commit.read->Outcome();
        else if (commit.read)
            OrderHeld::ShowFrom({time, user}, *commit.read);
        return result;
    }
    if (commit.read) {
        // Stored; only its answer was lost: the order shows what the service holds, and its user
        // follows.
        OrderHeld::ShowFrom({time, user}, *commit.read);
        result.kept = {timeName};
        // ShowFrom has just put the service's user into the field, which need not be the one this
        // action still has to send, so the new ID is set again before RunOwed.
        user->SetValue(userID);
    }
    // The time is held: its user follows, by the same runner as a settlement's.
    const OrderDoubts::OwedRun run = OrderDoubts::RunOwed(entry, *this, plan, nullptr, true);
    // Time and user are both stored. kept lists what got through of a half-done action, so it is
    // emptied when the whole went through.
    if (run.sent.saved.contains(userName)) {
        result.kept.clear();
        result.done = true;
        return result;
    }
    // From here on the time is stored and the user is not confirmed. kept names the time for the
    // message, and the field goes back to the old user until a read shows otherwise.
    result.cause = run.sent.cause;
    result.kept = {timeName};
    user->SetValue(oldUser);
    // A run that was broken off is not followed by another read; the result stays a failure with
    // the time kept.
    if (run.brokenOff)
        return result;
    // The service kept the time; whether it kept the user too, only it can say (the runner's own
    // read after a lost answer tells it already).
    const OrderHeld::Reading reading = run.sent.read ? OrderHeld::ShowFrom({time, user}, *run.sent.read)
                                                     : OrderHeld::Show(*this, {time, user});
    // A failed read leaves the user open and is named in the message. If the order read shows the
    // very ID that was sent, letter case aside, the action is done even though its call reported a
    // failure; another ID leaves done false.
    if (!reading)
        result.notReadAgain = reading.outcome;
    else if (user->Text().compare(sentUser, Qt::CaseInsensitive) == 0)
        result.done = true;
    return result;
}

// The order of the tests matters. done comes before cause and kept, because an action found done
// by a later read still carries both from its failed call. After that an empty kept means that no
// part is known to be stored and gives the plain change wording; otherwise the stored parts are
// named by their captions. notReadAgain adds to either that the order could not be read
// afterwards.
FailureMessage::Told Order::ActionResult::Message() const
{
    using FailureMessage::Step;
    if (busy)
        return {};
    if (!settled.text.isEmpty() || done)
        return settled;
    if (unknown)
        return FailureMessage::Tell(cause, Step::OrderUnknown);
    if (kept.isEmpty() && !notReadAgain)
        return FailureMessage::Tell(cause, Step::OrderChange);
    if (kept.isEmpty())
        return FailureMessage::TellNotReadAgain(cause, Step::OrderChange, {}, *notReadAgain);
    if (notReadAgain)
        return FailureMessage::TellNotReadAgain(cause, Step::StageAction, OrderCaptions::Of(kept),
                                                *notReadAgain);
    return FailureMessage::Tell(cause, Step::StageAction, OrderCaptions::Of(kept));
}
