#include "ui/common/FitCaption.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <functional>

namespace {

// The width the control needs for its caption. A push button's size hint has a minimum
// width of its own, so for buttons only the text and the button's margins count.
int Needed(QWidget* control, const QString& caption)
{
    if (qobject_cast<QPushButton*>(control)) {
        const QStyle* style = control->style();
        const int margins = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin) +
                                 style->pixelMetric(QStyle::PM_DefaultFrameWidth));
        return control->fontMetrics().horizontalAdvance(caption) + margins;
    }
    return control->sizeHint().width();
}

void Fit(QWidget* control, const QString& caption, const std::function<void(const QString&)>& setText)
{
    constexpr qreal kSmallestPointSize = 7.5;
    setText(caption);
    control->setToolTip(QString());
    QFont font = control->font();
    while (Needed(control, caption) > control->width() && font.pointSizeF() - 0.5 >= kSmallestPointSize) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        control->setFont(font);
    }
    const int overflow = Needed(control, caption) - control->width();
    if (overflow <= 0)
        return;
    const QFontMetrics metrics(font);
    const int room = metrics.horizontalAdvance(caption) - overflow;
    setText(metrics.elidedText(caption, Qt::ElideRight, room));
    control->setToolTip(caption);
}

} // namespace

void FitCaption(QLabel* label, const QString& caption)
{
    Fit(label, caption, [label](const QString& text) { label->setText(text); });
}

void FitCaption(QAbstractButton* button, const QString& caption)
{
    Fit(button, caption, [button](const QString& text) { button->setText(text); });
}
