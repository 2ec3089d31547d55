/*
 * Takes files from HTTP requests into the customers' stores and streams them back out. An upload
 * is checked by its query, written to a file at the path NewUpload gives, then entered in FakeData
 * and handed to FakeFileContents under the entry's fileID. A download finds the entry in FakeData
 * and asks FakeFileContents for the bytes by that same fileID. The helpers report failure through
 * a problem string, where empty means go on, and ReadQuery runs first on both paths, so nothing is
 * looked up for a malformed request.
 */
#include "fakeservice/FakeTransferPages.h"

#include "fakeservice/FakeData.h"
#include "fakeservice/FakeFileContents.h"
#include "fakeservice/FakeService.h"

#include <QFile>
#include <QStringList>

#include <cstring>
#include <memory>
#include <optional>

namespace {

FakeHttpResponse Refuse(int status, const QString& reason)
{
    FakeHttpResponse r;
    r.status = status;
    r.body = reason.toUtf8();
    r.error = reason;
    return r;
}

// One form-encoded query value: "+" is a space, %XX a byte, the bytes UTF-8. Characters that
// a client must code (blanks, "\", "&", ...) are refused, so an uncoded value shows.
std::optional<QString> DecodeValue(const QString& raw)
{
    // Bytes are gathered first and decoded once at the end, because one character may span several
    // escapes: "%C3%A4" is two bytes but a single letter.
    QByteArray bytes;
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('+')) {
            bytes += ' ';
        } else if (c == QLatin1Char('%')) {
            bool ok = false;
            // Both hex digits must lie inside the value. For "a%2" the "%" is at 1 and 1 + 2 < 3
            // fails, so ok stays false and the value is refused.
            const int b = i + 2 < raw.size() ? raw.mid(i + 1, 2).toInt(&ok, 16) : 0;
            if (!ok)
                return std::nullopt;
            bytes += static_cast<char>(b);
            i += 2;
        } else if (c.isLetterOrNumber() && c.unicode() < 0x80) {
            bytes += static_cast<char>(c.unicode());
        } else if (QStringLiteral("-._~").contains(c)) {
            bytes += static_cast<char>(c.unicode());
        } else {
            return std::nullopt;
        }
    }
    // Invalid UTF-8 decodes to replacement characters, so coding the text back gives other bytes.
    // "%FF" comes back as three bytes instead of one and is refused.
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

// The query's values by name; exactly `names`, each once. Empty map and a reason on failure.
QMap<QString, QString> ReadQuery(const QString& rawQuery, const QStringList& names, QString& problem)
{
    QMap<QString, QString> out;
    // An empty query splits into one empty item, and so does the gap after a trailing "&"; both
    // end as an unknown parameter with an empty name. Names are compared as sent, without
    // decoding.
    for (const QString& item : rawQuery.split(QLatin1Char('&'))) {
        const int eq = item.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? item : item.left(eq);
        if (!names.contains(name)) {
            problem = QStringLiteral("unknown query parameter \"%1\"").arg(name);
            return {};
        }
        if (out.contains(name)) {
            problem = QStringLiteral("query parameter %1 given twice").arg(name);
            return {};
        }
        const auto value = DecodeValue(eq < 0 ? QString() : item.mid(eq + 1));
        // "id" without "=" is refused here, while "id=" passes with an empty value. Only the first
        // "=" separates, so a further uncoded one lands in the value and DecodeValue rejects it.
        if (eq < 0 || !value) {
            problem = QStringLiteral("query parameter %1 is not coded as a form value").arg(name);
            return {};
        }
        out.insert(name, *value);
    }
    for (const QString& name : names)
        if (!out.contains(name)) {
            problem = QStringLiteral("query parameter %1 is missing").arg(name);
            return {};
        }
    return out;
}

// The path up to its last backslash: "a\b.txt" gives "a", while "b.txt" gives "", which stands for
// the store's root.
QString UploadParentOf(const QString& path)
{
    const int cut = path.lastIndexOf(QLatin1Char('\\'));
    return cut < 0 ? QString() : path.left(cut);
}

// Compares the block with itself shifted by one byte: if the first byte is zero and each byte
// equals the next, all are zero. For one byte memcmp gets length 0 and the first test decides; an
// empty block gives false.
bool AllZero(const char* data, size_t size)
{
    return size > 0 && data[0] == 0 && std::memcmp(data, data + 1, size - 1) == 0;
}

// Why a file cannot be stored at path; "" when it can.
QString UploadTargetProblem(FakeData& data, const QString& id, const QString& path)
{
    if (!data.Customer(id) || !data.HasStore(id))
        return QStringLiteral("unknown file store ") + id;
    if (!FakeData::ValidPath(path))
        return QStringLiteral("invalid path ") + path;
    // The root has no entry to look up, so only a named parent must exist and be a folder.
    const QString parent = UploadParentOf(path);
    if (!parent.isEmpty()) {
        const auto folder = data.Entry(id, parent);
        if (!folder || !folder->directory)
            return QStringLiteral("no folder ") + parent;
    }
    // An existing file at the path is no obstacle; only a folder is.
    const auto existing = data.Entry(id, path);
    if (existing && existing->directory)
        return QStringLiteral("a folder is at ") + path;
    return {};
}

FakeHttpResponse Upload(FakeService& service, FakeData& data, FakeFileContents& contents,
                        const FakeHttpRequest& request, FakeBodyReader& body)
{
    QString problem;
    const auto query = ReadQuery(request.rawQuery, {QStringLiteral("id"), QStringLiteral("path")}, problem);
    if (!problem.isEmpty())
        return Refuse(400, problem);
    if (!request.headers.value(QStringLiteral("content-type"))
             .startsWith(QLatin1String("multipart/form-data;")))
        return Refuse(400, QStringLiteral("the upload is no multipart form"));
    const QString id = query.value(QStringLiteral("id"));
    const QString path = query.value(QStringLiteral("path"));
    // The target is tested before the body is read, so a hopeless upload costs no disk space. The
    // lock is released again before the body is streamed, which may take long.
    service.Locked([&] { problem = UploadTargetProblem(data, id, path); });
    if (!problem.isEmpty())
        return Refuse(400, problem);

    const QString upload = contents.NewUpload();
    QFile file(upload);
    if (upload.isEmpty() || !file.open(QIODevice::WriteOnly))
        return Refuse(500, QStringLiteral("no room for the upload"));
    int parts = 0;
    qint64 size = 0;
    const bool read = body.ReadParts(
        [&](const FakeUploadPart& head) {
            // Counting comes before the name tests, so a second part is reported as such whatever
            // its name. Returning false tells ReadParts that the part is not wanted.
            if (++parts > 1)
                problem = QStringLiteral("more than one part");
            else if (head.name != QLatin1String("myfile"))
                problem = QStringLiteral("the part is named \"%1\", not \"myfile\"").arg(head.name);
            else if (head.fileName.isEmpty())
                problem = QStringLiteral("the part has no file name");
            return problem.isEmpty();
        },
        [&](const char* bytes, size_t n) {
            // Runs of zeros become holes: a large sparse upload stays small on disk.
            const bool ok = AllZero(bytes, n) ? file.seek(size + static_cast<qint64>(n))
                                              : file.write(bytes, static_cast<qint64>(n)) == qint64(n);
            // Advances for written and skipped blocks alike, so size is both the offset the next
            // seek starts from and the final length.
            size += static_cast<qint64>(n);
            if (!ok)
                problem = QStringLiteral("the upload could not be stored");
            return ok;
        });
    // Seeking past the end does not lengthen the file. After 4 data bytes and 4096 zeros it is
    // still 4 bytes long until resize(4100) adds the tail.
    const bool written = file.resize(size) && file.flush();
    file.close();
    // A reason set by the callbacks is more exact than the general failure of ReadParts, so it is
    // kept; the same holds for the tests below.
    if (problem.isEmpty() && !read)
        problem = QStringLiteral("the upload broke off");
    if (problem.isEmpty() && parts != 1)
        problem = QStringLiteral("the form has no part");
    if (problem.isEmpty() && !written)
        problem = QStringLiteral("the upload could not be stored");
    if (!problem.isEmpty()) {
        QFile::remove(upload);
        return Refuse(400, problem);
    }
    // The store may have changed while the body came in, so the target is tested again. Test,
    // AddFile and Keep share one lock, so no other locked change can come between them. The entry
    // is read back because Keep needs the fileID it carries.
    service.Locked([&] {
        problem = UploadTargetProblem(data, id, path);
        std::optional<FakeFile> entry;
        if (problem.isEmpty() && data.AddFile(id, path, size))
            entry = data.Entry(id, path);
        if (problem.isEmpty() && (!entry || !contents.Keep(upload, entry->fileID)))
            problem = QStringLiteral("the upload could not be recorded");
    });
    if (!problem.isEmpty()) {
        QFile::remove(upload);
        return Refuse(400, problem);
    }
    FakeHttpResponse ok;
    ok.contentType = QStringLiteral("text/html; charset=utf-8");
    return ok;
}

FakeHttpResponse NotFound(const QString& reason)
{
    FakeHttpResponse r = Refuse(404, reason);
    r.error.clear(); // a missing file is an answer, not a client fault
    r.contentType = QStringLiteral("text/html; charset=utf-8");
    r.body = "<html><body><h1>404 - File or directory not found.</h1></body></html>";
    return r;
}

FakeHttpResponse Download(FakeData& data, FakeFileContents& contents, const FakeHttpRequest& request)
{
    QString problem;
    const auto query =
        ReadQuery(request.rawQuery, {QStringLiteral("userID"), QStringLiteral("filePath")}, problem);
    if (!problem.isEmpty())
        return Refuse(400, problem);
    const QString userID = query.value(QStringLiteral("userID"));
    const QString filePath = query.value(QStringLiteral("filePath"));
    for (const FakeRecord& customer : std::as_const(data.customers)) {
        const QString root = customer.Get(QStringLiteral("FTPLocalPath"));
        // User and root are compared without regard to case. The first customer matching both
        // decides the answer, even when that store lacks the file.
        if (customer.Get(QStringLiteral("UserID")).compare(userID, Qt::CaseInsensitive) != 0 ||
            root.isEmpty() || !filePath.startsWith(root, Qt::CaseInsensitive))
            continue;
        // With the root "C:\Store\" (9 characters), "c:\store\a\b.txt" leaves "a\b.txt", the form
        // in which entries are looked up.
        const QString path = filePath.mid(root.size());
        const auto entry = data.Entry(customer.Get(QStringLiteral("CustomerID")), path);
        if (!entry || entry->directory)
            return NotFound(QStringLiteral("no file ") + path);

        FakeHttpResponse r;
        r.contentType = QStringLiteral("application/octet-stream");
        const QString stored = contents.StoredFile(entry->fileID);
        // An entry without stored contents is served with generated bytes, as many as its recorded
        // size, each chunk computed from its offset alone.
        if (stored.isEmpty()) {
            r.streamLength = entry->size;
            r.stream = [](qint64 offset, qint64 max, QByteArray& chunk) {
                chunk = FakeFileContents::Pattern(offset, max);
                return true;
            };
            return r;
        }
        // The stream function runs after Download has returned, so it shares ownership of the open
        // file, which closes when the last copy of the function goes.
        auto file = std::make_shared<QFile>(stored);
        if (!file->open(QIODevice::ReadOnly))
            return Refuse(500, QStringLiteral("the file cannot be read"));
        r.streamLength = file->size();
        r.stream = [file](qint64 offset, qint64 max, QByteArray& chunk) {
            if (!file->seek(offset))
                return false;
            chunk = file->read(max);
            return !chunk.isEmpty();
        };
        return r;
    }
    return NotFound(QStringLiteral("no file store of user %1 holds %2").arg(userID, filePath));
}

} // namespace

// The handlers keep references to all three objects, so these must outlive the registered pages.
// Upload is a stream page because it reads its body piece by piece itself.
void FakeTransferPages::Register(FakeService& service, FakeData& data, FakeFileContents& contents)
{
    service.AddStreamPage(QString::fromLatin1(UploadPage),
                          [&service, &data, &contents](const FakeHttpRequest& request, FakeBodyReader& body) {
                              return Upload(service, data, contents, request, body);
                          });
    service.AddPage(
        QStringLiteral("GET"), QString::fromLatin1(DownloadPage),
        [&data, &contents](const FakeHttpRequest& request) { return Download(data, contents, request); });
}
