#pragma once

#include "model/ModelTypes.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class FormJobList;
class OrderListBox;
class QLabel;
class OneLineLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class ReadOnlyCheckBox;

// Page 0 of the main window: the button row, the search field, the order list and below
// it the detail area of the selected order (number and name, status, quantity, info,
// release and delivery times, and six boxes that show the ordered operations).
class JobListPanel : public QWidget {
    Q_OBJECT

  public:
    explicit JobListPanel(QWidget* parent = nullptr);

    // Design size; the controls keep their anchored distances at any other size.
    static constexpr int kDesignWidth = 700;
    static constexpr int kDesignHeight = 400;

    // Keeps the owning window and disables the buttons that need a selected order.
    void INIT(FormJobList* owner);
    // Loads the base customer's orders, or those matching the search text, into the list.
    // Does nothing but repaint while an order load or a new-job start is running.
    void GetOrdersFromServer();
    // The same load for the new job that is running, whose busy flags keep every other load out;
    // nothing is told.
    void ReadForNewJob();
    // Fills the detail area for the order, or clears it for nullptr; then reports the
    // list's row count with SetCountInfo.
    void SetInfo(const OrderPtr& order);

    // Asks the service for its time, lets the user choose a new delivery date for the order
    // and, once released, sends the date and reloads the list. Cancel sends nothing; a date
    // that cannot be sent leaves the order as it was and says so.
    void OrderListBox1_Order_ChangeRequestedDeliver(const OrderPtr& order);

    // The new-job menu below the New button: a new empty order for the detail page, or
    // images or a folder for the job wizard. Every way first passes the new-job question.
    void NewJob();
    // The question asked before a new job starts (True goes on). The application installs
    // it at start-up; without one, every new job goes on.
    using NewJobQuestion = std::function<bool()>;
    static void SetNewJobQuestion(NewJobQuestion question);
    // Asks the installed question; True without one.
    static bool AskNewJobQuestion();

    FormJobList* ParentForm() const { return mParentForm; }

    QLineEdit* tfSearchField() const { return m_tfSearchField; }
    OrderListBox* OrderListBox1() const { return m_OrderListBox1; }
    QPushButton* bbShowDetails() const { return m_bbShowDetails; }
    QPushButton* pbNew() const { return m_pbNew; }
    QPushButton* pbOpen() const { return m_pbOpen; }
    QPushButton* pbDelete() const { return m_pbDelete; }
    QPushButton* pbProductionFinish() const { return m_pbProductionFinish; }
    QPushButton* pbRefresh() const { return m_pbRefresh; }
    QPushButton* pbBilling() const { return m_pbBilling; }
    QPushButton* pbAccess() const { return m_pbAccess; }
    // Members 0, 1 and 3 to 12; nullptr for 2 and any other index.
    QLabel* stJobDetailCaption(qint64 index) const;
    // Members 0 to 5; nullptr for any other index.
    QLabel* stJobDetailValue(qint64 index) const;
    ReadOnlyCheckBox* cbJobDetailValue(qint64 index) const;

  signals:
    void SetCountInfo(qint64 count);
    void ShowOrderDetail(const OrderPtr& order);
    void JobWizzard(const QList<QFileInfo>& files);
    // The order's finished images into a new folder inside the given local folder. Declared
    // for whoever offers it; no control of the panel raises it.
    void DownloadJob(const OrderPtr& order, const QString& folder);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // How a load from the service ended: not run (a load already running, or the panel
    // gone), loaded, failed with the rows of the same customer kept, or failed after a
    // change of customer with no rows left.
    enum class Load { Skipped, Loaded, Kept, Emptied };
    // GetOrdersFromServer without its message; forNewJob: for the new job running under the busy
    // flags, which do not keep it out.
    Load LoadFromServer(bool forNewJob = false);
    void OrderListBox1_Order_Selected(const OrderPtr& order);
    // Before a change of the order from the list: an earlier change whose end is not known is read
    // first and the row follows what the service holds; false while that read fails.
    bool ChangeAllowedAfterRead(const OrderPtr& order, const QStringList& sending = {});
    // The delivery line with the releasing user; for a row chosen by a mouse press whose user
    // needs a call, the user is asked for a double-click interval later (AskReleaser).
    void ShowDelivery(const OrderPtr& order);
    void AskReleaser();
    void bbShowDetails_Action();
    void pbOpen_Action();
    void pbBilling_Action();
    void pbAccess_Action();
    // Where a pop-up menu opens below a button of the row: 25 pixels under its top.
    QPoint BelowButton(const QPushButton* button) const;
    void tfSearchField_Open();
    void stJobDetailCaption_Open(qint64 index);
    void pbAccess_Open();

    FormJobList* mParentForm = nullptr;
    // The customer whose orders the rows are; empty before the first load.
    QString mListedCustomerID;
    QLineEdit* m_tfSearchField = nullptr;
    OrderListBox* m_OrderListBox1 = nullptr;
    QPushButton* m_bbShowDetails = nullptr;
    QPushButton* m_pbNew = nullptr;
    QPushButton* m_pbOpen = nullptr;
    QPushButton* m_pbDelete = nullptr;
    QPushButton* m_pbProductionFinish = nullptr;
    QPushButton* m_pbRefresh = nullptr;
    QPushButton* m_pbBilling = nullptr;
    QPushButton* m_pbAccess = nullptr;
    std::array<QLabel*, 13> m_stJobDetailCaption{};
    std::array<OneLineLabel*, 6> m_stJobDetailValue{};
    std::array<ReadOnlyCheckBox*, 6> m_cbJobDetailValue{};
    QTimer* mReleaserTimer = nullptr;
    // The selected order whose releasing user is still to be asked for.
    OrderPtr mReleaserOrder;
};
