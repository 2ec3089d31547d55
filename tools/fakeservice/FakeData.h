#pragma once

// The records the local service keeps in memory: customers, users, companies, locations,
// order states, orders with their operation records, each customer's file store, the mails
// it was asked to send and the versions it names. FakeData::Sample() seeds a realistic set.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// One entity as the service keeps it: its property elements in order.
struct FakeRecord {
    QList<QPair<QString, QString>> fields;
    QList<FakeRecord> operations; // orders only: written inside <OperationResponses>
    bool isTemplate = false;      // orders only: a customer's template, never listed

    bool Has(const QString& name) const;
    QString Get(const QString& name) const; // "" when missing
    void Set(const QString& name, const QString& value);

    // The property elements (and operation records), escaped.
    QString PropertiesXml() const;
    // <element>PropertiesXml()</element>
    QString ToXml(const QString& element) const;
};

// One entry of a customer's file store.
struct FakeFile {
    QString path; // relative to the store, "\" between the parts, as first created
    bool directory = false;
    qint64 size = 0;
    QString fileID;
    QString created; // service time texts
    QString modified;
    bool hidden = false;
    bool readOnly = false;

    QString Name() const;
    // The FileClass property elements.
    QString PropertiesXml(bool exists = true) const;
};

struct FakeMail {
    QString sallerGuid;
    QString fromAddress;
    QString toAddress;
    QString subject;
    QString body;
    QString customerID; // SendNewMailByCustomerID only
};

struct FakeAccount {
    QString uid;
    QString pwd;
    QString userID;
};

class FakeData {
  public:
    static const QString EmptyGuid;

    static QStringList OrderPropertyNames(); // the 121 order properties in element order
    static QStringList CustomerPropertyNames();
    static QStringList UserPropertyNames();
    // Property names UpdateOrder accepts (what the client sends), and the order property
    // each one changes ("" for NewFiles, which is kept apart).
    static QMap<QString, QString> UpdatableOrderProperties();

    static QString NewGuid();
    static bool IsGuid(const QString& text);
    static QString ServiceTime(const QDateTime& utc); // yyyyMMddHHmmss
    static bool IsServiceTime(const QString& text);

    // A realistic sample: three customers (de-DE, en-US, pt-PT, each with a template order),
    // the German one with several sub-customers, one of them disabled; users, companies,
    // locations, order states, orders in every state with operation records, and the NEW
    // and READY folders with files. Every account gets the given password.
    static FakeData Sample(const QString& password);

    // Records.
    QList<FakeAccount> accounts;
    QList<FakeRecord> customers;
    QList<FakeRecord> users;
    QList<FakeRecord> companies;
    QList<FakeRecord> locations;
    QList<FakeRecord> orderStatuses;
    QList<FakeRecord> orders;
    QMap<QString, QStringList> listedCustomers; // customerID (lower case) -> customerIDs it lists
    QMap<QString, QString> newFiles;            // orderID (lower case) -> last "NewFiles" value
    QList<FakeMail> mails;
    int nextOrderNumber = 4801;

    // Versions the version service names, and the application it knows.
    QString currentVersion = QStringLiteral("2.3.6");
    QString minVersion = QStringLiteral("2.0.0");
    QString applicationID; // empty: any GUID is accepted

    // The clock of GetServerUTCTime; an empty override means the real clock. Tests may put
    // any text here (also malformed ones) to see how the client takes it.
    std::optional<QString> serverTimeOverride;
    QString ServerTime() const;

    // GetOrderByID for an ID it holds no order of: an empty result (false), or a SOAP fault
    // (true), as other services answer it.
    bool unknownOrderFault = false;

    // Look-ups by identifier, ignoring case; nullptr when unknown.
    FakeRecord* Find(QList<FakeRecord>& list, const QString& key, const QString& id);
    const FakeRecord* Find(const QList<FakeRecord>& list, const QString& key, const QString& id) const;
    FakeRecord* Customer(const QString& customerID) { return Find(customers, "CustomerID", customerID); }
    FakeRecord* Order(const QString& orderID) { return Find(orders, "OrderID", orderID); }
    const FakeAccount* Account(const QString& uid) const;

    // The status word the client derives for an order record.
    static QString StatusWord(const FakeRecord& order);

    // File stores, one per customer. Paths use "\"; a path with an empty, "." or ".."
    // part, or with "/", is invalid and every operation refuses it.
    static bool ValidPath(const QString& path);
    bool HasStore(const QString& customerID) const;
    std::optional<FakeFile> Entry(const QString& customerID, const QString& path) const;
    QList<FakeFile> List(const QString& customerID, const QString& folder) const; // direct children
    bool MakeFolder(const QString& customerID, const QString& path);              // with parents
    bool AddFile(const QString& customerID, const QString& path, qint64 size);    // parents must exist
    bool Remove(const QString& customerID, const QString& path);                  // recursive
    bool Rename(const QString& customerID, const QString& path, const QString& newName);

  private:
    QMap<QString, QMap<QString, FakeFile>> m_files; // customerID lower -> lower path -> entry
    static QString Key(const QString& path) { return path.toLower(); }
};
