#pragma once

#include "platform/Seam.h"

#include <QString>
#include <QStringList>

class QObject;

// Every message box of the program goes through this seam, so that tests can answer it
// without a modal dialog. The widget layer installs the real one at start-up.
struct MessageBoxRequest {
    enum class Icon { None, Information, Warning, Critical, Question };
    Icon icon = Icon::None;
    QString title;
    QString text;        // the main message
    QString explanation; // optional smaller text under it
    QStringList buttons; // captions, left to right in reading order; empty means one "OK"
    int defaultButton = 0;
    int cancelButton = -1; // index answered by Escape / the close box, -1 for none
    // The program shows it by itself (at the end of a background task), not at the user's word
    // at that moment: it never takes the keys typed for another window, and nobody waits for
    // its answer (-1).
    bool unasked = false;
    // With unasked: the window whose own task it reports on (an offer's download). It belongs to
    // that window, stands over it, and the Return or Escape typed there after a pause is its.
    QObject* window = nullptr;
};

class MessageDialog : public Seam<MessageDialog> {
  public:
    virtual ~MessageDialog() = default;

    // Shows the message and waits for the answer: the index of the chosen button,
    // or -1 when the box was closed without one.
    virtual int Show(const MessageBoxRequest& request) = 0;

    // Convenience: a plain message with one OK button.
    static void Inform(const QString& text, MessageBoxRequest::Icon icon = MessageBoxRequest::Icon::None);
    // The same at the end of a background task (see MessageBoxRequest::unasked).
    static void InformUnasked(const QString& text, QObject* window = nullptr);

    // Used while no other is installed (Instance() and SetInstance() come from Seam):
    // messages go to the log and answer cancelButton.
    static MessageDialog& Default();
};
