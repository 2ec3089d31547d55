/*
 * Works out the caption rectangle by asking the control's own style the question that its painting
 * would ask. For buttons, check boxes, radio buttons and text fields it fills a style option from
 * the control's present state and takes the style's contents element; a label needs only its own
 * margins. The result is in the control's coordinates and holds for that state and style, so it
 * has to be asked for again when either changes.
 */
#include "ui/common/TextRoom.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

namespace TextRoom {

QRect Of(const QWidget* control)
{
    const QStyle* style = control->style();
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // Flat and default buttons may have another frame in some styles, so both features must be
        // set before the style is asked.
        option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control)) {
        const bool check = qobject_cast<const QCheckBox*>(control) != nullptr;
        QStyleOptionButton option;
        option.initFrom(control);
        option.text = static_cast<const QAbstractButton*>(control)->text();
        return style->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                     &option, control);
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        // The margin comes off all four sides: with 4, contents of 100 x 20 leave 92 x 12.
        const int margin = label->margin();
        return label->contentsRect().adjusted(margin, margin, -margin, -margin);
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(control)) {
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        // A field without a frame passes a line width of 0, so that no frame is taken off its
        // room.
        option.lineWidth =
            field->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
        const QMargins text = field->textMargins();
        // The field keeps two pixels clear on each side of its text.
        return style->subElementRect(QStyle::SE_LineEditContents, &option, field)
            .marginsRemoved(text)
            .adjusted(2, 0, -2, 0);
    }
    return control->contentsRect();
}

} // namespace TextRoom
