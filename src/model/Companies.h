#pragma once

#include "model/ModelTypes.h"

#include <QHash>
#include <QString>

// Production companies by CompanyID (any case), fetched from the user service on first
// request and kept for the process. A failed fetch is not remembered.
class Companies {
  public:
    // The company of that identifier, or nullptr (also when the service answers with a
    // company of another identifier, which is then kept under its own).
    CompanyPtr Company(const QString& companyID);
    void Company(const QString& key, const CompanyPtr& company) { Add(key, company); }
    void Add(const QString& key, const CompanyPtr& company);
    bool ContainsValue(const CompanyPtr& company) const;
    qsizetype Count() const { return mEntries.size(); }
    bool HasKey(const QString& key) const { return mEntries.contains(key.toCaseFolded()); }

  private:
    QHash<QString, CompanyPtr> mEntries; // case-folded key
};
