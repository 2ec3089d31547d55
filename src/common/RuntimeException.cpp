#include "common/RuntimeException.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <QFileInfo>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

QString Demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && plain ? QString::fromUtf8(plain.get()) : QString::fromUtf8(name);
}

// "Class::function(args)" when the symbol is known, else "module+0xoffset".
QString DescribeFrame(void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0)
        return QStringLiteral("0x%1").arg(quintptr(address), 0, 16);
    if (info.dli_sname)
        return Demangle(info.dli_sname);
    const QString module = info.dli_fname ? QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName()
                                          : QStringLiteral("?");
    const quintptr offset = quintptr(address) - quintptr(info.dli_fbase);
    return QStringLiteral("%1+0x%2").arg(module).arg(offset, 0, 16);
}

} // namespace

__attribute__((noinline)) QStringList RuntimeException::CaptureStack(int skipFrames)
{
    constexpr int kMaxFrames = 64;
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    QStringList stack;
    // Frame 0 is this function.
    for (int i = 1 + skipFrames; i < count; ++i)
        stack.append(DescribeFrame(frames[i]));
    return stack;
}

RuntimeException::RuntimeException(const QString& message)
    : mMessage(message), mStack(CaptureStack(1)), mWhat(message.toStdString())
{
    // Drop the constructors of subclasses too: the report starts where the error is raised.
    while (!mStack.isEmpty() && mStack.first().contains(QLatin1String("Exception::")))
        mStack.removeFirst();
}

QString RuntimeException::ClassName() const
{
    QString name = Demangle(typeid(*this).name());
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope >= 0 ? name.mid(scope + 2) : name;
}
