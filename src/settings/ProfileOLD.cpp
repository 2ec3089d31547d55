#include "settings/ProfileOLD.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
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
    bool textDone = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token == QXmlStreamReader::Characters && !textDone)
            value += xml.text();
        else if (token == QXmlStreamReader::StartElement) {
            textDone = true;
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
    return text.isEmpty() ? defaultValue : text;
}

bool ProfileOLD::HasSection(const QString& name)
{
    for (const Section& s : sections)
        if (SameName(s.Name, name))
            return true;
    return false;
}

void ProfileOLD::Reset()
{
    mDeleteOnQuit = true;
}

void ProfileOLD::Save()
{
    WriteXML();
    if (mDeleteOnQuit)
        DeleteXML();
}

void ProfileOLD::SetValue(const QString& section, const QString& key, bool value)
{
    WriteValueToXML(section, key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void ProfileOLD::SetValue(const QString& section, const QString& key, double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    WriteValueToXML(section, key, locale.toString(value, 'g', QLocale::FloatingPointShortest));
}

void ProfileOLD::SetValue(const QString& section, const QString& key, const QString& value)
{
    WriteValueToXML(section, key, value);
}

QString ProfileOLD::ReadValueFromXML(const QString& section, const QString& key) const
{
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
    if (!info.exists() || info.isDir())
        return;
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || !SameName(xml.name().toString(), QStringLiteral("profile")))
        return;
    // Sections are kept only when read completely.
    while (xml.readNextStartElement()) {
        Section section;
        section.Name = xml.attributes().value(QStringLiteral("name")).toString();
        while (xml.readNextStartElement()) {
            Entry entry;
            entry.Name = xml.attributes().value(QStringLiteral("name")).toString();
            entry.Value = ReadEntryValue(xml);
            if (xml.hasError())
                return;
            section.entries->append(entry);
        }
        if (xml.hasError())
            return;
        sections.append(section);
    }
}

void ProfileOLD::WriteXML()
{
    if (QFileInfo(FilePath()).isDir())
        return;
    // A temporary file renamed over the old one: a failed write leaves the old file as it was.
    QSaveFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    QXmlStreamWriter xml(&file);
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
    // Qt's commit does not notice a failed final flush; without this a short file could
    // replace a good one.
    if (!xml.hasError() && file.flush())
        file.commit();
}

void ProfileOLD::DeleteXML()
{
    const QFileInfo info(FilePath());
    if ((info.exists() || info.isSymLink()) && !info.isDir())
        QFile::remove(FilePath());
}
