/*
 * Loads named text values from an XML file into a list of sections, answers reads and edits from
 * that list, and writes it back as a whole. The constructor reads the file; afterwards edits stay
 * in memory until Save or the destructor writes them. The typed getters and setters all go through
 * ReadValueFromXML and WriteValueToXML, which, despite their names, touch only the list. Two flags
 * steer the file: mWritable can block writing, and mDeleteOnQuit has the file removed after a
 * write.
 */
#include "settings/ProfileOLD.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Reads the text of an entry up to its end or its first child of another kind, then
// skips the rest of the entry.
QString ReadEntryValue(QXmlStreamReader& xml)
{
    QString value;
    // Set at the first token that is not text, so later text is dropped: ab<x/>cd yields "ab".
    bool textDone = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token == QXmlStreamReader::Characters && !textDone)
            value += xml.text();
        else if (token == QXmlStreamReader::StartElement) {
            textDone = true;
            // Consumes the child's end tag too, so the next EndElement this loop sees is the
            // entry's own.
            xml.skipCurrentElement();
        } else if (token != QXmlStreamReader::Characters)
            textDone = true;
    }
    return value;
}

} // namespace

ProfileOLD::ProfileOLD(const QString& folder) : mTarget(folder)
{
    mDeleteOnQuit = false;
    ReadXML();
}

ProfileOLD::~ProfileOLD()
{
    // The deletion must come second, or this write would bring the file back after a Reset.
    WriteXML();
    if (mDeleteOnQuit)
        DeleteXML();
}

QString ProfileOLD::FilePath() const
{
    return mTarget + QStringLiteral("/Vantorel.xml");
}

void ProfileOLD::DeleteSection(const QString& name)
{
    if (name.isEmpty())
        return;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (SameName(sections[i].Name, name)) {
            sections.removeAt(i);
            return;
        }
    }
}

ProfileOLD::EntryList ProfileOLD::GetEntries(const QString& section)
{
    if (!section.isEmpty())
        for (const Section& s : sections)
            if (SameName(s.Name, section))
                return s.entries;
    // This list belongs to no section, so entries added to it are not saved.
    return std::make_shared<QList<Entry>>();
}

bool ProfileOLD::GetValue(const QString& section, const QString& key, bool defaultValue)
{
    const QString text = ReadValueFromXML(section, key);
    if (SameName(text, QStringLiteral("True")))
        return true;
    if (SameName(text, QStringLiteral("False")))
        return false;
    return defaultValue;
}

double ProfileOLD::GetValue(const QString& section, const QString& key, double defaultValue)
{
    const QString text = ReadValueFromXML(section, key);
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    return ok ? value : defaultValue;
}

QString ProfileOLD::GetValue(const QString& section, const QString& key, const QString& defaultValue)
{
    const QString text = ReadValueFromXML(section, key);
    // An entry stored with empty text looks the same as a missing one here.
    return text.isEmpty() ? defaultValue : text;
}

bool ProfileOLD::HasSection(const QString& name)
{
    for (const Section& s : sections)
        if (SameName(s.Name, name))
            return true;
    return false;
}

// Sets a flag only: the sections stay readable and editable, and the file goes at the next Save or
// on destruction.
void ProfileOLD::Reset()
{
    mDeleteOnQuit = true;
}

bool ProfileOLD::Save()
{
    const bool written = WriteXML();
    if (mDeleteOnQuit)
        DeleteXML();
    // Tells how the write went, even when the file has been deleted since.
    return written;
}

void ProfileOLD::SetValue(const QString& section, const QString& key, bool value)
{
    WriteValueToXML(section, key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void ProfileOLD::SetValue(const QString& section, const QString& key, double value)
{
    // The same default locale that GetValue parses with: where the comma is the decimal sign, 1.5
    // is stored as "1,5" and read back as 1.5.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The shortest digits that still read back as the same double, so 0.1 does not become
    // 0.10000000000000001.
    WriteValueToXML(section, key, locale.toString(value, 'g', QLocale::FloatingPointShortest));
}

void ProfileOLD::SetValue(const QString& section, const QString& key, const QString& value)
{
    WriteValueToXML(section, key, value);
}

QString ProfileOLD::ReadValueFromXML(const QString& section, const QString& key) const
{
    // Section names may repeat. A section without the key does not end the search; the first entry
    // found in file order wins, even if its text is empty.
    for (const Section& s : sections) {
        if (!SameName(s.Name, section))
            continue;
        for (const Entry& e : *s.entries)
            if (SameName(e.Name, key))
                return e.Value;
    }
    return {};
}

void ProfileOLD::WriteValueToXML(const QString& section, const QString& key, const QString& value)
{
    // Updates every matching entry in every section of that name, so no duplicate keeps an old
    // value. A section lacking the key gets it appended unless an earlier one held it: with the
    // key only in the second of two sections, both end up with the new value, and a read, which
    // meets the first one first, returns it.
    bool found = false;
    bool sectionFound = false;
    for (Section& s : sections) {
        if (!SameName(s.Name, section))
            continue;
        sectionFound = true;
        bool foundHere = false;
        for (Entry& e : *s.entries) {
            if (SameName(e.Name, key)) {
                e.Value = value;
                foundHere = true;
            }
        }
        if (!foundHere && !found)
            s.entries->append(Entry{key, value});
        found = found || foundHere;
    }
    if (!sectionFound) {
        Section s;
        s.Name = section;
        s.entries->append(Entry{key, value});
        sections.append(s);
    }
}

void ProfileOLD::ReadXML()
{
    const QFileInfo info(FilePath());
    // No file yet is the normal first start: the profile is empty and nothing is moved aside.
    if (!info.exists() || info.isDir())
        return;
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        KeepDamagedFile();
        return;
    }
    QXmlStreamReader xml(&file);
    // Another root is no profile of ours: read as empty, and the next save replaces it.
    if (!xml.readNextStartElement()) {
        if (xml.hasError())
            KeepDamagedFile();
        return;
    }
    if (!SameName(xml.name().toString(), QStringLiteral("profile")))
        return;
    QList<Section> read;
    // Only the root's tag is checked. Any child of it counts as a section and any grandchild as an
    // entry, known by the name attribute alone.
    while (xml.readNextStartElement()) {
        Section section;
        section.Name = xml.attributes().value(QStringLiteral("name")).toString();
        while (xml.readNextStartElement()) {
            Entry entry;
            entry.Name = xml.attributes().value(QStringLiteral("name")).toString();
            entry.Value = ReadEntryValue(xml);
            if (xml.hasError())
                break;
            section.entries->append(entry);
        }
        // The inner loop ends both at the section's end tag and on a parse error; only the error
        // state tells them apart.
        if (xml.hasError())
            break;
        read.append(section);
    }
    // A file cut short or otherwise broken: writing back only what was read before the
    // fault would lose the rest, so the file is kept aside and the profile starts empty.
    if (xml.hasError()) {
        KeepDamagedFile();
        return;
    }
    sections = read;
}

// Leaves the sections empty. If writing is switched off, edits still work in memory, but Save
// returns false for the life of this object.
void ProfileOLD::KeepDamagedFile()
{
    // When it cannot be moved, it must not be overwritten either: no writes this run.
    if (AtomicFile::MoveAside(FilePath()).isEmpty())
        mWritable = false;
}

bool ProfileOLD::WriteXML()
{
    if (!mWritable || QFileInfo(FilePath()).isDir())
        return false;
    // The document is built in memory first, so a failure while composing it never reaches the
    // file.
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("profile"));
    for (const Section& s : sections) {
        xml.writeStartElement(QStringLiteral("section"));
        xml.writeAttribute(QStringLiteral("name"), s.Name);
        for (const Entry& e : *s.entries) {
            xml.writeStartElement(QStringLiteral("entry"));
            xml.writeAttribute(QStringLiteral("name"), e.Name);
            xml.writeCharacters(e.Value);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError() && AtomicFile::Write(FilePath(), bytes);
}

void ProfileOLD::DeleteXML()
{
    const QFileInfo info(FilePath());
    // exists() follows links and is false for a dangling one, hence the extra test. Removing a
    // link leaves its target alone, and a directory of this name is not touched.
    if ((info.exists() || info.isSymLink()) && !info.isDir())
        QFile::remove(FilePath());
}
