#pragma once

#include "common/MessageDialog.h"

// The message boxes the user sees: a modal QMessageBox over the active window.
class QtMessageDialog final : public MessageDialog {
  public:
    int Show(const MessageBoxRequest& request) override;
};
