#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <string>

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
    // One entry per function of the call chain at the point where the error was raised.
    const QStringList& Stack() const { return mStack; }

    const char* what() const noexcept override { return mWhat.c_str(); }

    // The call chain of the caller, innermost first; skips `skipFrames` frames above it.
    static QStringList CaptureStack(int skipFrames = 0);

private:
    QString mMessage;
    QStringList mStack;
    std::string mWhat;
};
