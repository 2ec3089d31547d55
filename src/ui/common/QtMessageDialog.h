#pragma once

#include "common/MessageDialog.h"

// The message boxes the user sees: a modal QMessageBox over the active window; one that the
// program shows by itself opens as UnaskedWindow says, not modal, and is not waited for.
class QtMessageDialog final : public MessageDialog {
  public:
    int Show(const MessageBoxRequest& request) override;
};
