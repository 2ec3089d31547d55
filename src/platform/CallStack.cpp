/*
 * Records return addresses first and names them later, so that capturing stays cheap. Capture only
 * copies what backtrace finds, while Describe does the costly lookups under a lock. A frame is
 * looked up with dladdr, then, if it lies in the main executable, in the symbol table read from
 * that executable's file, and otherwise it is given as module and offset.
 */
#include "platform/CallStack.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace CallStack {

QString Demangle(const char* name)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence the free deleter. A name it rejects,
    // such as a plain C one, leaves a nonzero status and is returned as given.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && plain ? QString::fromUtf8(plain.get()) : QString::fromUtf8(name);
}

namespace {

// The program's own functions are not in the dynamic symbol table; their names come from
// the executable's full symbol table, read once when first needed.
class ExecutableSymbols {
  public:
    static const ExecutableSymbols& Instance()
    {
        static const ExecutableSymbols symbols;
        return symbols;
    }

    // The function holding `offset` (relative to the load address), or nullptr.
    const char* Find(quintptr offset) const
    {
        // Finds the first function that starts after the offset; the one before it is the only
        // candidate. With a function at 0x100 of size 0x20 and the next at 0x200, offset 0x110
        // gives the first, while 0x130 lies in the gap and gives nullptr.
        auto it = std::upper_bound(mFunctions.begin(), mFunctions.end(), offset,
                                   [](quintptr o, const Function& f) { return o < f.start; });
        if (it == mFunctions.begin())
            return nullptr;
        --it;
        return offset < it->start + it->size ? it->name : nullptr;
    }

  private:
    struct Function {
        quintptr start;
        quintptr size;
        const char* name;
    };

    // A failure at any step leaves the list empty or short; Find then answers nullptr and
    // DescribeFrame falls back to module and offset.
    ExecutableSymbols()
    {
        const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info {};
        if (fstat(fd, &info) == 0 && info.st_size > qint64(sizeof(ElfW(Ehdr)))) {
            void* map = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (map != MAP_FAILED)
                Read(static_cast<const char*>(map), size_t(info.st_size));
            // The mapping stays: the names point into it.
        }
        // Closing the descriptor does not end the mapping.
        close(fd);
    }

    void Read(const char* image, size_t size)
    {
        const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(image);
        // The section table must lie wholly within the file before a section is read; an offset of
        // 0 means there is none.
        if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_shoff == 0 ||
            header->e_shoff + size_t(header->e_shnum) * sizeof(ElfW(Shdr)) > size)
            return;
        const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(image + header->e_shoff);
        for (int i = 0; i < header->e_shnum; ++i) {
            const ElfW(Shdr)& table = sections[i];
            // A stripped executable has no SHT_SYMTAB section. sh_link is the index of the string
            // table that holds the symbols' names.
            if (table.sh_type != SHT_SYMTAB || table.sh_link >= header->e_shnum)
                continue;
            const ElfW(Shdr)& names = sections[table.sh_link];
            if (table.sh_offset + table.sh_size > size || names.sh_offset + names.sh_size > size)
                return;
            const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(image + table.sh_offset);
            const size_t count = table.sh_size / sizeof(ElfW(Sym));
            for (size_t s = 0; s < count; ++s) {
                const ElfW(Sym)& sym = symbols[s];
                // Keeps functions that have an address here; imported ones carry the value 0.
                if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 ||
                    sym.st_name >= names.sh_size)
                    continue;
                mFunctions.push_back(
                    {quintptr(sym.st_value), quintptr(sym.st_size), image + names.sh_offset + sym.st_name});
            }
        }
        // Find's binary search depends on this order.
        std::sort(mFunctions.begin(), mFunctions.end(),
                  [](const Function& a, const Function& b) { return a.start < b.start; });
    }

    std::vector<Function> mFunctions;
};

bool IsMainExecutable(const Dl_info& info)
{
    // The object that holds this very function counts as the main executable, so this code has to
    // be linked into the program itself.
    static const void* base = [] {
        Dl_info self{};
        dladdr(reinterpret_cast<void*>(&IsMainExecutable), &self);
        return self.dli_fbase;
    }();
    return info.dli_fbase == base;
}

// "Class::function(args)" when the symbol is known, else "module+0xoffset".
QString DescribeFrame(void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0)
        return QStringLiteral("0x%1").arg(quintptr(address), 0, 16);
    if (info.dli_sname)
        return Demangle(info.dli_sname);
    // Symbol values in a position-independent executable count from its load base, so the base is
    // taken off before Find.
    const quintptr offset = quintptr(address) - quintptr(info.dli_fbase);
    if (IsMainExecutable(info)) {
        if (const char* name = ExecutableSymbols::Instance().Find(offset))
            return Demangle(name);
    }
    const QString module =
        info.dli_fname ? QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName() : QStringLiteral("?");
    return QStringLiteral("%1+0x%2").arg(module).arg(offset, 0, 16);
}

} // namespace

// Must not be inlined, or the one frame dropped for Capture would be the caller's. With 10 frames
// and skipFrames 2, the result is the 7 from frame 3 on; skipping more than there are gives an
// empty list. Chains deeper than kMaxFrames lose their outermost callers.
__attribute__((noinline)) std::vector<void*> Capture(int skipFrames)
{
    constexpr int kMaxFrames = 64;
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // Frame 0 is this function.
    const int first = std::min(count, 1 + skipFrames);
    return std::vector<void*>(frames + first, frames + count);
}

QStringList Describe(const std::vector<void*>& frames)
{
    static std::mutex lock; // the symbol table is built once, whichever thread asks first
    std::lock_guard<std::mutex> guard(lock);
    QStringList names;
    for (void* frame : frames)
        names.append(DescribeFrame(frame));
    return names;
}

} // namespace CallStack
