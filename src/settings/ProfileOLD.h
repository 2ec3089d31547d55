#pragma once

#include <QList>
#include <QString>
#include <memory>

// An older store of named text values in named sections, kept in "Vantorel.xml" in the
// folder given at construction. Values live in memory: the file is read once when the
// profile is made and written when it is saved or destroyed. Section and entry names are
// compared without regard to case. A file that cannot be read or is not well-formed is
// moved aside to "Vantorel.xml.bad" and the profile starts empty.
class ProfileOLD {
  public:
    struct Entry {
        QString Name;
        QString Value;
    };
    using EntryList = std::shared_ptr<QList<Entry>>;
    struct Section {
        QString Name;
        EntryList entries = std::make_shared<QList<Entry>>();
    };

    explicit ProfileOLD(const QString& folder);
    // Writes the file (and deletes it again after Reset).
    virtual ~ProfileOLD();
    ProfileOLD(const ProfileOLD&) = delete;
    ProfileOLD& operator=(const ProfileOLD&) = delete;

    // Removes the first section of that name, in memory only.
    virtual void DeleteSection(const QString& name);
    // The live entry list of the first section of that name (changes to it are saved with
    // the profile); a new empty list for an empty name or a missing section.
    virtual EntryList GetEntries(const QString& section);
    // True only for "True" / "False" in any case; otherwise the default.
    virtual bool GetValue(const QString& section, const QString& key, bool defaultValue);
    // The stored text in the user's number format; the default when empty or not a number.
    virtual double GetValue(const QString& section, const QString& key, double defaultValue);
    // The stored text; the default when it is empty.
    virtual QString GetValue(const QString& section, const QString& key, const QString& defaultValue);
    QString GetValue(const QString& section, const QString& key, const char* defaultValue)
    {
        return GetValue(section, key, QString::fromUtf8(defaultValue));
    }
    virtual bool HasSection(const QString& name);
    // From now on every write of the file is followed by its deletion.
    virtual void Reset();
    // Writes the whole profile; False when the file could not be written (the old one
    // then stays as it was).
    virtual bool Save();
    // In memory only: "True" / "False".
    virtual void SetValue(const QString& section, const QString& key, bool value);
    // In memory only: the user's number format.
    virtual void SetValue(const QString& section, const QString& key, double value);
    // In memory only.
    virtual void SetValue(const QString& section, const QString& key, const QString& value);
    void SetValue(const QString& section, const QString& key, const char* value)
    {
        SetValue(section, key, QString::fromUtf8(value));
    }

    QString FilePath() const;
    const QList<Section>& Sections() const { return sections; }

  private:
    void ReadXML();
    bool WriteXML();
    void KeepDamagedFile();
    void DeleteXML();
    QString ReadValueFromXML(const QString& section, const QString& key) const;
    void WriteValueToXML(const QString& section, const QString& key, const QString& value);

    QString mTarget;
    QList<Section> sections;
    bool mDeleteOnQuit = false;
    // Off when a damaged file could not be moved aside: it must not be overwritten.
    bool mWritable = true;
};
