#pragma once

#include "common/FailureMessage.h"

#include "model/ModelTypes.h"
#include "orders/Order.h"

#include <QHash>
#include <QWidget>

class FileBrowserPanel;
class OrderUpdates;
class Property_;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// Page 1 of the main window: one order in detail. It opens the order in a panel state, lets
// a new order be edited and created, a saved new order be changed and released, and a
// delivered order be proofed and finished. The order list is kept current through the
// signals below, which the main window connects to its list.
class OrderDetailPanel : public QWidget {
    Q_OBJECT

  public:
    explicit OrderDetailPanel(QWidget* parent = nullptr);

    static constexpr int kDesignWidth = 500;
    static constexpr int kDesignHeight = 400;

    // Opens the order; parentWindow is the main window that holds the panel.
    void INIT(const OrderPtr& order, QWidget* parentWindow);
    // Applies the current panel state: fills every field from the order, then shows, hides,
    // enables and disables the controls as the state's column of the state table says.
    void SwitchStatus();

    OrderPtr Order() const { return mOrder; }
    void Order(const OrderPtr& order) { mOrder = order; }
    // The panel state (Globals::OrderDetailStatus as its number; 0 until the first INIT).
    qint64 OrderStatus() const { return mOrderStatus; }
    // While a save, release, finish or proof runs.
    bool Busy() const { return mBusy; }

    void OrderSave();
    void OrderChange();
    void OrderProductionRelease();
    void OrderProductionFinish();
    void OrderProofFinish();
    // A change of the order read it and does not go: the list's row, and the page where it still
    // shows the order, show what was read (the page set up as when it is opened).
    void ShowRead(const OrderPtr& order);

    // A control by its name (nullptr for an unknown name).
    QWidget* Control(const QString& name) const { return mControls.value(name); }

    FileBrowserPanel* FileBrowserPanel1() const { return m_FileBrowserPanel1; }
    QPushButton* bbOrder() const { return m_bbOrder; }
    QPushButton* bbProductionFinish() const { return m_bbProductionFinish; }
    QPushButton* pbBack() const { return m_pbBack; }
    QPushButton* pbSave() const { return m_pbSave; }
    QPushButton* pbCancel() const { return m_pbCancel; }
    QPushButton* pbOrder() const { return m_pbOrder; }
    QPushButton* pbProductionFinish() const { return m_pbProductionFinish; }
    QPushButton* pbChange() const { return m_pbChange; }
    QCheckBox* cbVectorizing() const { return m_cbVectorizing; }
    QCheckBox* cbComposing() const { return m_cbComposing; }
    QCheckBox* cbColorCorrection() const { return m_cbColorCorrection; }
    QCheckBox* cbAlphaMask() const { return m_cbAlphaMask; }
    QCheckBox* cbMasking() const { return m_cbMasking; }
    QCheckBox* cbClipping() const { return m_cbClipping; }
    QLabel* Label(const QString& name) const;
    QTextEdit* efInfo() const { return m_efInfo; }
    QLineEdit* efCount() const { return m_efCount; }
    QLineEdit* efName() const { return m_efName; }

  signals:
    // Back to the job list, with the order to select there (nullptr: keep the selection).
    void ShowJobList(const OrderPtr& order);
    // The order's values changed: its row in the list is to be rewritten (or removed).
    void OrderUpdated(const OrderPtr& order);
    // The service created the order: it goes on top of the list, selected.
    void OrderCreated(const OrderPtr& order);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    void Event_Open();
    void ApplyStateTable(qint64 column);
    void SetCaptionColours(const QStringList& errorLabels = {});
    void SaveChanged();
    // Before a change of a saved order: an earlier change whose end is not known is read first and
    // the page follows what the service holds; false when the change must not be sent.
    bool ChangeAllowedAfterRead(const QStringList& sending);
    void SaveNew();
    // Writes the page's fields into the new order and sends it (number: what the service
    // answered); false, told, when the service's time could not be had and nothing was sent.
    bool SendNew(int& number, CallOutcome& outcome);
    // How a release ended: stopped before anything was sent (no service time, the window
    // cancelled), refused before the order was in production, or released.
    enum class ReleaseEnd { Stopped, NotTaken, Released, NoLonger };
    // The release's steps; message is what the user is to be told (empty: nothing).
    ReleaseEnd Release(FailureMessage::Told& message);
    void ActOnFinishButton(bool proofAllowed);
    bool ProofDue() const;
    static void ShowMessage(const QString& key);
    static void ShowNotTaken(const CallOutcome& cause);
    void ShowNotDone(const OrderPtr& order, const ::Order::ActionResult& result);

    OrderPtr mOrder;
    QWidget* mParentForm = nullptr;
    qint64 mOrderStatus = 0;
    bool mBusy = false;

    QHash<QString, QWidget*> mControls;
    FileBrowserPanel* m_FileBrowserPanel1 = nullptr;
    QPushButton* m_bbOrder = nullptr;
    QPushButton* m_bbProductionFinish = nullptr;
    QPushButton* m_pbBack = nullptr;
    QPushButton* m_pbSave = nullptr;
    QPushButton* m_pbCancel = nullptr;
    QPushButton* m_pbOrder = nullptr;
    QPushButton* m_pbProductionFinish = nullptr;
    QPushButton* m_pbChange = nullptr;
    QCheckBox* m_cbVectorizing = nullptr;
    QCheckBox* m_cbComposing = nullptr;
    QCheckBox* m_cbColorCorrection = nullptr;
    QCheckBox* m_cbAlphaMask = nullptr;
    QCheckBox* m_cbMasking = nullptr;
    QCheckBox* m_cbClipping = nullptr;
    QTextEdit* m_efInfo = nullptr;
    QLineEdit* m_efCount = nullptr;
    QLineEdit* m_efName = nullptr;
};
