#include "texts/TextDictionary.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The text keys a source asks for: a literal handed to a lookup (GetText, GetToolTip, or a
// local Text/ToolTip helper), and a literal shaped like a key of the table's own families
// ("Label_...", "message_...") wherever it stands, which covers keys kept in tables.
QStringList KeysUsedIn(QString source, const QStringList& families)
{
    static const QRegularExpression lookup(QStringLiteral(
        R"re(\b(?:GetText|GetToolTip|Text|ToolTip)\s*\(\s*)re"
        R"re((?:(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8|QString|u))re"
        R"re(\s*\(\s*)?"([^"\\]*)")re"));
    // An object's name is no text key, whatever it looks like.
    static const QRegularExpression objectName(
        QStringLiteral(R"re(setObjectName\s*\(\s*(?:QStringLiteral\s*\(\s*)?"[^"]*")re"));
    source.remove(objectName);
    const QRegularExpression family(
        QStringLiteral(R"re("((?:%1)_[A-Za-z0-9_]+)")re").arg(families.join('|')));
    QStringList keys;
    for (const QRegularExpression* re : {&lookup, &family})
        for (auto it = re->globalMatch(source); it.hasNext();)
            keys << it.next().captured(1);
    keys.removeDuplicates();
    return keys;
}

// The parts before "_" of the table's keys: Label, message, button, ...
QStringList Families(const TextDictionary& texts)
{
    QSet<QString> families;
    const QString language = TextDictionary::Languages().first();
    for (const QString& entryKey : texts.Keys()) {
        if (!entryKey.endsWith(language, Qt::CaseInsensitive))
            continue;
        const QString key = entryKey.chopped(language.size());
        if (key.contains('_'))
            families.insert(key.section('_', 0, 0));
    }
    QStringList list(families.begin(), families.end());
    list.sort();
    return list;
}

bool InEveryLanguage(const TextDictionary& texts, const QString& key)
{
    for (const QString& language : TextDictionary::Languages())
        if (!texts.Item(key + language))
            return false;
    return true;
}

TEST(TextKeysInSources, TheScanFindsEveryWayAKeyIsAskedFor)
{
    const QStringList families{"Label", "message"};
    struct Case {
        const char* name;
        const char* source;
        QStringList keys;
    };
    const Case cases[] = {
        {"plain", R"(texts.GetText("Label_Foo"))", {"Label_Foo"}},
        {"wrapped",
         R"(GetText(QStringLiteral("lbUserName")) + GetToolTip(QString::fromLatin1("btnClose")))",
         {"lbUserName", "btnClose"}},
        {"helper", R"(FitCaption(m_btnClose, Text("btnClose"));)", {"btnClose"}},
        {"with language", R"(GetText(QStringLiteral("miSettingsReset"), lang))", {"miSettingsReset"}},
        {"kept in a table", R"({{"FileMenu", "miSettings"}, "Label_MenuSettings"},)", {"Label_MenuSettings"}},
        {"family elsewhere", R"(box.text = "message_Typo";)", {"message_Typo"}},
        {"no key", R"(setObjectName("FileMenu"); GetText(key); "Labelled_x"; "LabelFoo")", {}},
        {"object name", R"(w->setObjectName(QStringLiteral("label_Version"));)", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeysUsedIn(QString::fromUtf8(c.source), families), c.keys) << c.name;
}

// Every key the program asks for is in the table, in every language: a mistyped key would
// show the bare key to the user instead of a text.
TEST(TextKeysInSources, EveryKeyUsedInTheSourcesIsInTheTable)
{
    const TextDictionary texts;
    const QStringList families = Families(texts);
    ASSERT_TRUE(families.contains("Label"));
    const QString root = QStringLiteral(VANTOREL_SOURCE_DIR "/src");
    QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    int scanned = 0;
    QSet<QString> found;
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.startsWith(root + "/texts/"))
            continue; // the lookup itself
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++scanned;
        for (const QString& key : KeysUsedIn(QString::fromUtf8(file.readAll()), families)) {
            found.insert(key);
            EXPECT_TRUE(InEveryLanguage(texts, key))
                << "\"" << key.toStdString() << "\" in " << path.mid(root.size() + 1).toStdString()
                << " is not a key of the text table in every language";
        }
    }
    EXPECT_GT(scanned, 0);
    // The scan reaches the keys it must: a caption kept in a table and a window's own helper.
    EXPECT_TRUE(found.contains("Label_CheckForUpdates"));
    EXPECT_TRUE(found.contains("lbUserName"));
}

} // namespace
