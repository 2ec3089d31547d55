/*
 * Keeps the whole text in mWhole, so that each resize fits the caption from it again.
 */
#include "ui/common/OneLineLabel.h"

#include "ui/common/FitCaption.h"

#include <QRegularExpression>

OneLineLabel::OneLineLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void OneLineLabel::SetWholeText(const QString& text)
{
    // "a", two line ends and "b" become "a / b", one separator for the run.
    static const QRegularExpression lineEnds(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    mWhole = text.trimmed();
    mWhole.replace(lineEnds, QStringLiteral(" / "));
    Fit();
}

void OneLineLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Fit();
}

void OneLineLabel::Fit()
{
    FitCaption(this, mWhole);
}
