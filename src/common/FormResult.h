#pragma once

// The answer of a question window, read by its caller after the window has closed.
class FormResult {
  public:
    bool Cancel() const { return mCancel; }
    void SetCancel(bool value) { mCancel = value; }

  private:
    bool mCancel = false;
};
