#include "ui/common/WholeLinesLabel.h"

#include "ui/common/TextRoom.h"

#include <QEvent>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QStringList>
#include <QTextLayout>

namespace {

// The lines the text wraps into at this width, each without its trailing blanks.
QStringList WrappedLines(const QString& text, const QFont& font, int width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            static const QRegularExpression trailing(QStringLiteral("\\s+$"));
            lines << paragraph.mid(line.textStart(), line.textLength()).remove(trailing);
            any = true;
        }
        layout.endLayout();
        if (!any)
            lines << QString();
    }
    return lines;
}

} // namespace

WholeLinesLabel::WholeLinesLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void WholeLinesLabel::SetWholeText(const QString& text)
{
    mWhole = text;
    Fit();
}

void WholeLinesLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Fit();
}

void WholeLinesLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Fit();
}

void WholeLinesLabel::Fit()
{
    static const QRegularExpression lineEnds(QStringLiteral("\\r\\n?"));
    const QString text = QString(mWhole).replace(lineEnds, QStringLiteral("\n"));
    const QRect room = TextRoom::Of(this);
    const QFontMetrics metrics(font());
    const int width = qMax(1, room.width());
    const QStringList lines = WrappedLines(text, font(), width);
    // Lines that fit whole from the top: the first one always shows.
    const int fitting = qMax(1, 1 + (room.height() - metrics.height()) / qMax(1, metrics.lineSpacing()));
    if (lines.size() <= fitting) {
        setText(lines.join(QLatin1Char('\n')));
        setToolTip(QString());
        return;
    }
    QStringList shown = lines.mid(0, fitting - 1);
    // The last line shown carries on with the rest of the text, shortened at its end.
    const QString rest = lines.mid(fitting - 1).join(QLatin1Char(' '));
    QString last = metrics.elidedText(rest, Qt::ElideRight, width);
    if (last == rest) // short lines that join into one: still say that lines are left out
        last = metrics.elidedText(lines.at(fitting - 1) + QChar(0x2026), Qt::ElideRight, width);
    shown << last;
    setText(shown.join(QLatin1Char('\n')));
    setToolTip(mWhole);
}
