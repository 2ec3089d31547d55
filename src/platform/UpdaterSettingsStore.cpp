#include "platform/UpdaterSettingsStore.h"

#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {

class SystemUpdaterSettingsStore final : public UpdaterSettingsStore {
  public:
    QString Load(const QString& subkey, const QString& name) override
    {
        // Opened anew on each access: nothing is cached, another process may have written.
        auto settings = Open(subkey);
        return settings->value(name).toString();
    }

    void Save(const QString& subkey, const QString& name, const QString& value) override
    {
        auto settings = Open(subkey);
        settings->setValue(name, value);
        settings->sync();
    }

  private:
    static std::unique_ptr<QSettings> Open(const QString& subkey)
    {
#ifdef Q_OS_WIN
        auto settings = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\") + subkey,
                                                    QSettings::NativeFormat);
#else
        auto settings = std::make_unique<QSettings>(FilePath(), QSettings::IniFormat);
        settings->beginGroup(subkey);
#endif
        return settings;
    }
};

} // namespace

UpdaterSettingsStore& UpdaterSettingsStore::Default()
{
    static SystemUpdaterSettingsStore system;
    return system;
}

QString UpdaterSettingsStore::FilePath()
{
#ifdef Q_OS_WIN
    return {};
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vantorel/Software.ini");
#endif
}
