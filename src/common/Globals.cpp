/*
 * Gives small helpers for transfer averages, size and number texts, GUIDs, length limits and the
 * replace question. The two averages are shared variables, filled from the preferences on first
 * use and kept until ResetAverages sets them to 0.
 */
#include "common/Globals.h"

#include "common/MessageDialog.h"
#include "settings/SharedPreferences.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QUuid>
#include <cmath>

namespace Globals {

namespace {

qint64 maverageDownload = 0;
qint64 maverageUpload = 0;

} // namespace

qint64 averageDownload()
{
    // Zero means not loaded, so a stored 0 is read again on each call.
    if (maverageDownload == 0)
        maverageDownload = SharedPreferences().AverageDownload();
    return maverageDownload;
}

qint64 averageUpload()
{
    if (maverageUpload == 0)
        maverageUpload = SharedPreferences().AverageUpload();
    return maverageUpload;
}

void ResetAverages()
{
    maverageDownload = 0;
    maverageUpload = 0;
}

bool ReplaceFileMsgBox(const QString& title, const QString& message)
{
    const TextDictionary& texts = TextItems();
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.title = title;
    request.text = message;
    request.buttons = {texts.GetText(QStringLiteral("button_replace")),
                       texts.GetText(QStringLiteral("button_cancel"))};
    // Both numbers are positions in the buttons list, and the 0 compared below means replace, so
    // the order of the two texts matters.
    request.defaultButton = 0;
    request.cancelButton = 1;
    return MessageDialog::Instance().Show(request) == 0;
}

QString NewGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString ByteFormat(qint64 bytes)
{
    if (bytes < 0)
        bytes = 0;
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" Bytes");
    // The band ends at 1000000 but the divisor is 1024: 999999 gives "977 KB", 1000000 gives "1,0
    // MB".
    if (bytes < 1000000)
        return QString::number(std::llround(double(bytes) / 1024.0)) + QStringLiteral(" KB");
    QString mb = QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
    const qsizetype point = mb.indexOf(QLatin1Char('.'));
    if (point >= 0)
        mb[point] = QLatin1Char(',');
    return mb + QStringLiteral(" MB");
}

QString FillWithZero(qint64 number)
{
    if (number < 0)
        return QStringLiteral("000000");
    // Six is a minimum width: 42 gives "000042", while 1234567 keeps its seven digits.
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

qsizetype CharacterCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts once; an unpaired half also counts as one.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

bool PathLengthAllowed(const QString& path, const QString& name, bool isFolder)
{
    if (isFolder)
        return CharacterCount(path) < GetMaxFolderPathLength();
    // The limits themselves are refused: a path of 197 characters passes, one of 198 does not.
    return CharacterCount(path) < GetMaxPathLength() && CharacterCount(name) < MaxFileNameLength;
}

void ActivateMe() {}

} // namespace Globals
