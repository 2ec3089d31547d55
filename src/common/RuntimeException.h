#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <string>
#include <vector>

// Base of the program's own errors. It records the call chain where it is raised, so
// that the unhandled-error report can show where things went wrong, not where they
// were caught.
class RuntimeException : public std::exception {
  public:
    explicit RuntimeException(const QString& message = QString());
    ~RuntimeException() override = default;

    // Name of the error's type, e.g. "NilObjectException" for a subclass of that name.
    QString ClassName() const;
    QString Message() const { return mMessage; }
    // One entry per function of the call chain at the point where the error was raised,
    // innermost first. Names are looked up on first use, not at the raise.
    const QStringList& Stack() const;

    const char* what() const noexcept override { return mWhat.c_str(); }

    // The call chain of the caller as names, innermost first, skipping `skipFrames` frames.
    static QStringList CaptureStack(int skipFrames = 0);

  private:
    QString mMessage;
    std::vector<void*> mFrames;
    mutable QStringList mStack;
    mutable bool mNamed = false;
    std::string mWhat;
};
