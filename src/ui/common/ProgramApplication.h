#pragma once

#include <QApplication>

// The application object of the program and of its window tests. It knows what it is
// delivering at every moment, so that what runs can tell whether the user's own input (a key,
// a click, a drop, the close box) is behind it or the program itself is (a timer, a queued
// call, a network answer): the rule for windows that the program opens by itself
// (UnaskedWindow) reads it there, where no window can pass it by.
class ProgramApplication : public QApplication {
    Q_OBJECT

  public:
    ProgramApplication(int& argc, char** argv);
    ~ProgramApplication() override;

    // The innermost cause of what runs now is the user's input being delivered. Events that
    // only follow from another (a show, a layout, an activation) are passed over; a timer, a
    // queued call, a socket or a deferred delete is the program's own. With nothing being
    // delivered (before the event loop, a test's own step) the caller acts for the user.
    static bool UserInputBeingDelivered();

    // Keeps what is delivered on the GUI thread; an event that Qt delivers on another thread (a
    // file thread's) is delivered as it is, outside of it.
    bool notify(QObject* receiver, QEvent* event) override;
};
