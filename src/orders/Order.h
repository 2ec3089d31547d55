#pragma once

#include "common/CallOutcome.h"
#include "common/FailureMessage.h"
#include "model/AbstractObject.h"
#include "model/CustomDateTime.h"
#include "model/ModelTypes.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderFields.h"

#include "model/Property_.h"

#include <QDomNode>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One job of a customer: its 121 service properties, its stage pairs (a date text and the
// user who reached the stage) and everything derived from them.
class Order : public AbstractObject, public std::enable_shared_from_this<Order> {
  public:
    // Lets the XML reader make an Order for an "order" element; start-up calls it once.
    static void Register();

    Order();
    ~Order() override;

    // A copy of the base customer's template order with a fresh OrderID; nullptr without a
    // template order (or without a base customer).
    static OrderPtr Create();
    // After Create() gave nothing: whether the base customer names a template order, which
    // the service then could not give (a customer without one gets no new order, silently).
    static bool TemplateNotHad();
    // Copies every property value except OrderID and Quantity, without change notices.
    void CloneFrom(const Order& source);
    // Every field of the service's copy of this order, read right before a change: the order then
    // shows what the service holds, whatever the page or the list read earlier.
    void TakeHeld(const Order& copy);

    // Reads one child node of the order's XML element.
    void AddProperty(const QDomNode& node) override;
    using AbstractObject::AddProperty;
    // Appends the operation records under an "OperationResponses" element.
    void OperationResponses(const QDomNode& node);
    // The same reading without nodes.
    bool ReadsPlainNodes() const override { return true; }
    void AddPlainProperty(const QString& name, const QString& text) override;
    void AddPlainNode() override { m_isPersistend = true; }
    bool HoldsEntities(const QString& name) const override;
    void AddHeldEntities(const QString& name, const QList<AbstractObjectPtr>& entities) override;
    const QList<OrderOperationResponsePtr>& OperationResponseList() const { return m_OperationResponses; }

    // The property object of a field; never null.
    Property_* Field(OrderField field) const
    {
        return const_cast<Property_*>(&m_Fields[static_cast<int>(field)]);
    }

    // Property accessors.
    Property_* OrderID() const { return Field(OrderField::OrderID); }
    Property_* CustomerID() const { return Field(OrderField::CustomerID); }
    Property_* ProductionCompanyID() const { return Field(OrderField::ProductionCompanyID); }
    Property_* DefaultProductionTime() const { return Field(OrderField::DefaultProductionTime); }
    Property_* StrRequestedDeliver() const { return Field(OrderField::StrRequestedDeliver); }
    Property_* Number() const { return Field(OrderField::Number); }
    Property_* OrderStatusID() const { return Field(OrderField::OrderStatusID); }
    Property_* Name() const { return Field(OrderField::Name); }
    Property_* Info() const { return Field(OrderField::Info); }
    Property_* StrAutoMail() const { return Field(OrderField::StrAutoMail); }
    Property_* Quantity() const { return Field(OrderField::Quantity); }
    Property_* Priority() const { return Field(OrderField::Priority); }
    Property_* StrClipping() const { return Field(OrderField::StrClipping); }
    Property_* StrMasking() const { return Field(OrderField::StrMasking); }
    Property_* StrColorCorrection() const { return Field(OrderField::StrColorCorrection); }
    Property_* StrComposing() const { return Field(OrderField::StrComposing); }
    Property_* StrAlphaMask() const { return Field(OrderField::StrAlphaMask); }
    Property_* StrVectorization() const { return Field(OrderField::StrVectorization); }
    Property_* StrExpress() const { return Field(OrderField::StrExpress); }
    Property_* StrCreated() const { return Field(OrderField::StrCreated); }
    Property_* CreatedByID() const { return Field(OrderField::CreatedByID); }
    Property_* StrProductionRelease() const { return Field(OrderField::StrProductionRelease); }
    Property_* ProductionReleaseByID() const { return Field(OrderField::ProductionReleaseByID); }
    Property_* DeliverByID() const { return Field(OrderField::DeliverByID); }
    Property_* StrProductionFinish() const { return Field(OrderField::StrProductionFinish); }
    Property_* ProductionFinishByID() const { return Field(OrderField::ProductionFinishByID); }
    Property_* StrClippingPrice() const { return Field(OrderField::StrClippingPrice); }
    Property_* StrActivateClippingPrice() const { return Field(OrderField::StrActivateClippingPrice); }
    Property_* StrMaskingPrice() const { return Field(OrderField::StrMaskingPrice); }
    Property_* StrActivateMaskingPrice() const { return Field(OrderField::StrActivateMaskingPrice); }
    Property_* StrColorCorrectionPrice() const { return Field(OrderField::StrColorCorrectionPrice); }
    Property_* StrActivateColorCorrectionPrice() const
    {
        return Field(OrderField::StrActivateColorCorrectionPrice);
    }
    Property_* StrComposingPrice() const { return Field(OrderField::StrComposingPrice); }
    Property_* StrActivateComposingPrice() const { return Field(OrderField::StrActivateComposingPrice); }
    Property_* StrAlphaMaskPrice() const { return Field(OrderField::StrAlphaMaskPrice); }
    Property_* StrActivateAlphaMaskPrice() const { return Field(OrderField::StrActivateAlphaMaskPrice); }
    Property_* StrExpressAdditionPrice() const { return Field(OrderField::StrExpressAdditionPrice); }
    Property_* StrActivateExpressAdditionPrice() const
    {
        return Field(OrderField::StrActivateExpressAdditionPrice);
    }
    Property_* StrSpecialsPrice() const { return Field(OrderField::StrSpecialsPrice); }
    Property_* StrActivateSpecialsPrice() const { return Field(OrderField::StrActivateSpecialsPrice); }
    Property_* Specials() const { return Field(OrderField::Specials); }
    Property_* StrPiecePrice() const { return Field(OrderField::StrPiecePrice); }
    Property_* StrActivatePiecePrice() const { return Field(OrderField::StrActivatePiecePrice); }
    Property_* StrSumPiecePrice() const { return Field(OrderField::StrSumPiecePrice); }
    Property_* MinProductionTime() const { return Field(OrderField::MinProductionTime); }
    Property_* StrAutoBalance() const { return Field(OrderField::StrAutoBalance); }
    Property_* TradeNameID() const { return Field(OrderField::TradeNameID); }
    Property_* ProductionWishTime() const { return Field(OrderField::ProductionWishTime); }
    Property_* StrDeliverOnWeekend() const { return Field(OrderField::StrDeliverOnWeekend); }
    Property_* SallerID() const { return Field(OrderField::SellerID); }
    Property_* SellerInfo() const { return Field(OrderField::SellerInfo); }

    // Flags ("t" reads True, ignoring case; writing stores "t" or "f" with notice).
    bool AlphaMask() const;
    void AlphaMask(bool value);
    bool Clipping() const;
    void Clipping(bool value);
    bool ColorCorrection() const;
    void ColorCorrection(bool value);
    bool Composing() const;
    void Composing(bool value);
    bool Masking() const;
    void Masking(bool value);
    bool Vectorization() const;
    void Vectorization(bool value);
    bool Express() const;
    void Express(bool value);
    bool AutoSighted() const;
    bool DeliverOnSaturday() const;
    bool DeliverOnSunday() const;

    // Derived values.
    QString CompanyCode() const;
    CustomDateTime Created() const;
    bool FileAccess() const;

    // Status word: STORNO, FINISH, PROOFED, READY, PARTIAL, INPROCESS, NEW or "n/a".
    QString Status() const;
    OrderStatusPtr OrderStatus() const;
    QString OrderProductionStatus() const;
    QString ProductionProgress() const;
    qint64 OperationDuration() const;
    qint64 OperationQuantity() const;
    QString CustomerStatus() const;
    QString DetailedCustomerStatus() const;

    // Dates in local time (the not-set value stays as it is).
    CustomDateTime RequestedDeliver() const;
    CustomDateTime ProductionRelease() const;
    UserPtr ProductionReleaseBy();
    // Whether ProductionReleaseBy answers without asking the service: no releasing user, or
    // one already met.
    bool ProductionReleaseByAtHand() const;
    QString ProductionReleaseText();

    bool IsPersistend() const { return m_isPersistend; }
    void IsPersistend(bool value) { m_isPersistend = value; }
    bool ProductionReleaseValide() const { return m_ProductionReleaseValide; }
    void ProductionReleaseValide(bool value) { m_ProductionReleaseValide = value; }
    // The property that a change sends under this name (UpdateOrder's propertyName: "Express",
    // "ProductionReleaseBy", "Sighted", "StornoBy", "Masking", ...); nullptr for a name that sets
    // no field of the order (NewFiles).
    Property_* FieldSentAs(const QString& propertyName) const;
    // The fields that the order's own changes set (its release and the steps after it, its stage
    // actions): the read that settles a change left unknown takes each of them from the service.
    QList<Property_*> ChangedFields() const;

    // Server folders, "\" between the parts.
    QString OrderFolderName() const;
    QString SubfolderNew() const;
    QString SubfolderReady() const;
    QString OrderFolderNameOLD(qint64 maxLength) const;

    // Name rules and the older folder-name helpers.
    bool CheckOrderName(const QString& name) const;
    static QString GetCleanedString(const QString& text, qint64 maxLength);
    QString GetStringOrderWork() const;

    // How a stage action ended: done, or why not and what the service kept of it.
    struct ActionResult {
        bool done = false;
        bool busy = false;                          // refused at once: an action of this order is running
        CallOutcome cause = CallOutcome::Refusal(); // how the call that failed ended
        QStringList kept; // the property names sent that the service took (or holds, read again)
        // After a failure that may have reached the service: how the read of the order that
        // follows ended when it could not show what the service holds.
        std::optional<CallOutcome> notReadAgain;
        // An earlier change left open what the service holds, and the read before this one
        // failed: nothing was sent.
        bool unknown = false;
        // The read of an earlier change left open shows the order in a state that no longer
        // allows the action: nothing was sent.
        bool noLonger = false;
        // What that read's settled change owed and could not do (a seller mail, a step), and why
        // the state read no longer allows the action.
        FailureMessage::Told settled;
        explicit operator bool() const { return done; }
        // What the user is told: the cause, and what the service kept; empty when done or busy.
        FailureMessage::Told Message() const;
    };

    // Stage actions: stamp the service's time and the base customer's user, then send both.
    // Not done when a call failed (or nothing was sent). The local order keeps each value whose
    // call went through, so it shows what the service now holds: after a failed second call
    // the new time stays, and the order is read again for what the service holds; when that
    // read shows the service holding the user as sent, only the answer was lost and the action
    // is done. A first call that may have reached the service before its answer was lost is
    // followed by the same read: a time the service holds is kept.
    ActionResult ProductionFinish();
    ActionResult ProofFinish();
    ActionResult Storno();

    // A stage user reference counts as reached only when it is neither empty nor the empty GUID.
    static bool IsSetReference(const QString& text);

  private:
    void InitProperties();
    QString Text(OrderField field) const { return m_Fields[static_cast<int>(field)].Text(); }
    bool Flag(OrderField field) const;
    void SetFlag(OrderField field, bool value);
    bool IsSet(OrderField field) const { return IsSetReference(Text(field)); }
    CustomDateTime LocalDate(OrderField field) const;
    // Waiting for production, in production (with progress) or in the check, once the
    // images are on the production side.
    QString ProductionStageText() const;
    ActionResult RunStageAction(OrderField timeField, OrderField userField, OrderDoubts::Action action,
                                const QString& timeName, const QString& userName);

    // The properties in registration order; OrderField names the place of each.
    Property_ m_Fields[OrderFieldCount];
    QList<OrderOperationResponsePtr> m_OperationResponses;
    UserPtr m_ProductionReleaseBy;
    bool m_isPersistend = false;
    bool m_ProductionReleaseValide = false;
    bool m_actionRunning = false;
};
