#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh home folder for one test: HOME and XDG_CONFIG_HOME point into it while the object
// lives and are put back as they were when it goes, so the preferences folder is private.
class PrivateHome {
  public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    bool isValid() const { return mDir.isValid(); }
    QString path() const { return mDir.path(); }

  private:
    QTemporaryDir mDir;
    QByteArray mOldHome;
    QByteArray mOldConfig;
};
