/*
 * Moves the focus first and selects afterwards, in a QLineEdit only; a null control is ignored.
 */
#include "ui/common/ProgramFocus.h"

#include <QLineEdit>
#include <QWidget>

namespace ProgramFocus {

void Into(QWidget* control)
{
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* field = qobject_cast<QLineEdit*>(control); field && !field->text().isEmpty())
        field->selectAll();
}

} // namespace ProgramFocus
