#pragma once

#include "model/ModelTypes.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <vector>

// The customers for which the logged-in user may work, by CustomerID (any case), in the
// order they were added, and the current one among them: the base customer.
class Customers : public QObject {
    Q_OBJECT
  public:
    explicit Customers(QObject* parent = nullptr);
    ~Customers() override;

    // Fills the list for a user at login: the user's own customer (it must be enabled) and
    // the enabled customers listed with it, then picks the base customer saved on the last
    // quit, else the own customer. False (and nothing changed) for the empty GUID, when the
    // service gives no customer for the user or the own customer is disabled, or when a
    // lookup failed (UserLookup::LastOutcome tells how).
    bool LoadCustomersByUserID(const QString& userID);

    CustomerPtr BaseCustomer() const { return mBaseCustomer; }
    // The base customer's CustomerID; empty while there is none.
    QString BaseCustomerID() const;
    // Nobody logged in: no customers, no base customer. Announces nothing; whoever logs the
    // user out closes the windows that showed the old one.
    void Clear();
    // Ignores nullptr and a customer with the current CustomerID; otherwise stores it and
    // announces it with BaseCustomerChanged.
    void SetBaseCustomer(const CustomerPtr& customer);

    // Pops up the customer switch menu at screen position (x, y) through the pop-up menu
    // seam; the chosen customer becomes the base customer.
    void CustomerMenu(qint64 x, qint64 y, QObject* window = nullptr);

    qsizetype Count() const { return qsizetype(mOrder.size()); }
    bool HasKey(const QString& customerID) const;
    CustomerPtr Value(const QString& customerID) const;
    // The held customers in their order, as a new list.
    std::vector<CustomerPtr> ArrayList() const { return mOrder; }

  signals:
    // The base customer is now another customer: the main window re-initialises for it.
    void BaseCustomerChanged(CustomerPtr customer);

  private:
    void Add(const CustomerPtr& customer);
    bool ContainsValue(const CustomerPtr& customer) const;
    static QString SavedCustomerID();

    std::vector<CustomerPtr> mOrder;
    QHash<QString, CustomerPtr> mByKey; // case-folded CustomerID
    CustomerPtr mBaseCustomer;
};
