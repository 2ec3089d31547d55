#pragma once

#include <QPointer>
#include <functional>

// The one open window of a class W (a QDialog) and the step that shows it modally. Tests
// install a runner that shows and answers the real window instead of exec(), which would
// block them.
template <class W> class ModalWindowSlot {
  public:
    using Runner = std::function<void(W& window)>;

    // The open window; null when there is none.
    static QPointer<W>& Open()
    {
        static QPointer<W> window;
        return window;
    }

    // The open window, or a new one (a W that keeps its constructor private befriends the slot).
    static W* Instance()
    {
        QPointer<W>& window = Open();
        if (!window)
            window = new W();
        return window;
    }

    // An empty runner restores exec().
    static void SetRunner(Runner runner) { RunnerRef() = std::move(runner); }

    // Shows the window modally and, once it has closed, lets it go: hidden, no longer the
    // open one, deleted later (the caller may still read it until the event loop runs).
    // False when the window was deleted while it was shown.
    static bool RunAndRelease(W& window)
    {
        QPointer<W> self(&window);
        if (RunnerRef())
            RunnerRef()(window);
        else
            window.exec(); // a modal dialog's own loop: the one wait that takes the user's input
        if (!self)
            return false;
        Release(window);
        return true;
    }

    // Lets the window go without (or after) showing it: hidden, no longer the open one,
    // deleted later.
    static void Release(W& window)
    {
        window.hide();
        if (Open() == &window)
            Open() = nullptr;
        window.deleteLater();
    }

  private:
    static Runner& RunnerRef()
    {
        static Runner runner;
        return runner;
    }
};
