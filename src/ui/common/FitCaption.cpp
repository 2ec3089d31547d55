/*
 * Measures a caption in the control's own font and sets it whole or shortened. Both overloads
 * share one routine that is handed the setter as a function, because QLabel and QAbstractButton
 * have no common base with setText.
 */
#include "ui/common/FitCaption.h"

#include "ui/common/TextRoom.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <functional>

namespace {

void Fit(QWidget* control, int room, const QString& caption,
         const std::function<void(const QString&)>& setText)
{
    const QFontMetrics metrics(control->font());
    if (metrics.horizontalAdvance(caption) <= room) {
        setText(caption);
        // Clears the tool tip that an earlier, too wide caption may have left.
        control->setToolTip(QString());
        return;
    }
    setText(metrics.elidedText(caption, Qt::ElideRight, room));
    control->setToolTip(caption);
}

} // namespace

void FitCaption(QLabel* label, const QString& caption)
{
    Fit(label, TextRoom::Of(label).width(), caption, [label](const QString& text) { label->setText(text); });
}

void FitCaption(QAbstractButton* button, const QString& caption)
{
    Fit(button, TextRoom::Of(button).width(), caption,
        [button](const QString& text) { button->setText(text); });
}
