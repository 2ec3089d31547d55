/*
 * Stores raw frames at the raise and turns them into names on the first Stack() call, which keeps
 * the result.
 */
#include "common/RuntimeException.h"

#include "platform/CallStack.h"

#include <typeinfo>

__attribute__((noinline)) QStringList RuntimeException::CaptureStack(int skipFrames)
{
    // The extra frame is this function's own; noinline ensures that it exists to be skipped.
    return CallStack::Describe(CallStack::Capture(skipFrames + 1));
}

RuntimeException::RuntimeException(const QString& message)
    : mMessage(message), mFrames(CallStack::Capture(1)), mWhat(message.toStdString())
{
}

const QStringList& RuntimeException::Stack() const
{
    if (!mNamed) {
        mStack = CallStack::Describe(mFrames);
        // Drop the constructors of subclasses too: the report starts where the error is raised.
        while (!mStack.isEmpty() && mStack.first().contains(QLatin1String("Exception::")))
            mStack.removeFirst();
        // A flag, because the list may rightly be empty after the trimming.
        mNamed = true;
    }
    return mStack;
}

QString RuntimeException::ClassName() const
{
    QString name = CallStack::Demangle(typeid(*this).name());
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope >= 0 ? name.mid(scope + 2) : name;
}
