#include "common/PathComponent.h"

namespace Globals {

namespace {

bool DotsAndBlanksOnly(const QString& text)
{
    for (const QChar c : text)
        if (c != QLatin1Char('.') && !c.isSpace())
            return false;
    return true;
}

} // namespace

bool IsPathComponent(const QString& text)
{
    if (text.isEmpty() || DotsAndBlanksOnly(text))
        return false;
    for (const QChar c : text)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString PathComponent(const QString& text)
{
    const QString cleaned = RemoveForbiddenCharsOfFileSystem(text);
    return cleaned.isEmpty() ? QStringLiteral("_") : cleaned;
}

QString RemoveForbiddenCharsOfFileSystem(const QString& name)
{
    QString result = name.trimmed();
    if (result.isEmpty())
        return result;
    if (result.startsWith(QLatin1Char('.')))
        result.remove(0, 1);
    // Names come from Windows users too: their line end goes as a pair.
    result.remove(QStringLiteral("\r\n"));
    static const QChar forbidden[] = {u'|', u'\\', u'/',          u':', u'*', u'?',
                                      u'<', u'>',  QChar(0x02DA), u'^', u'"'};
    for (const QChar c : forbidden)
        result.replace(c, QLatin1Char('_'));
    for (QChar& c : result) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    // A lone "." has lost its point above and would leave no name at all.
    if (DotsAndBlanksOnly(result))
        result = QStringLiteral("_");
    return result;
}

} // namespace Globals
