#pragma once

#include "common/MessageDialog.h"

// The message boxes the user sees: a modal QMessageBox over the active window; one that the
// program shows by itself is not modal and is not waited for. Every box opens as UnaskedWindow
// says.
class QtMessageDialog final : public MessageDialog {
  public:
    int Show(const MessageBoxRequest& request) override;
};
