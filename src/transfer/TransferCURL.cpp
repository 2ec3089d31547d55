#include "transfer/TransferCURL.h"

#include "common/FailureMessage.h"
#include "common/PathComponent.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/FileClass.h"
#include "model/ModelGlobals.h"
#include "platform/EventPump.h"
#include "platform/ReadingFile.h"
#include "platform/ReplacingFile.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <memory>

using TransferModule::enumTransferStatus;
using TransferModule::enumTransferType;

namespace {

// The reply of a successful upload is empty; more than this is not kept.
constexpr qint64 kMaxUploadReply = 64 * 1024;
// Larger pieces than libcurl's defaults: fewer rounds per megabyte on a fast line.
constexpr long kReceiveBuffer = 64 * 1024;
constexpr long kUploadBuffer = 1024 * 1024;
// libcurl hands a whole run of received pieces (up to 1.6 MB) to the write callback within one
// step of the transfer, and asks the read callback as often; the event loop turns between them
// at least this often.
constexpr int kPumpInWriteMs = 5;

struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

CustomerPtr BaseCustomer()
{
    return Globals::Customers()->BaseCustomer();
}

// A download writes only to a file named by one plain name in an existing folder.
bool IsAllowedTarget(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && Globals::IsPathComponent(info.fileName()) &&
           QFileInfo(info.absolutePath()).isDir();
}

QString ErrorCode(qint64 result)
{
    return QStringLiteral("Errorcode: ") + QString::number(result);
}

QString ErrorCode(qint64 result, qint64 status)
{
    return ErrorCode(result) + QStringLiteral(", ") + QString::number(status);
}

} // namespace

TransferCURL::TransferCURL(TransferDisplay* display) : mDisplay(display), mWaker(std::make_unique<QObject>())
{
    SetProxy(WebServices::CurrentProxy());
    SetFollowRedirects(kMaxRedirects);
    SetBufferSizes(kReceiveBuffer, kUploadBuffer);
    // The run waits inside the transfer window's timer: the window's Cancel must reach it, and the
    // window is modal, so it is the only one that takes the user's input meanwhile.
    SetWaitInput(WaitInput::Taken);
    // A file streams on a connection of its own, as every try after a cut does: it is no call
    // whose round trips a shared connection would save.
    SetConnectionShared(false);
}

TransferCURL::~TransferCURL() = default;

void TransferCURL::Report(const Pair& pair)
{
    if (mDisplay)
        mDisplay->UpdateControls(pair);
}

void TransferCURL::Transfer(const TransferStatusPtr& run)
{
    if (!run)
        return;
    mTransferStatus = run;
    run->Status(enumTransferStatus::Running);
    const QList<TransferFilePtr> items = run->GetTransferFiles();
    for (const TransferFilePtr& item : items) {
        if (!item)
            continue;
        run->TotalTranferFiles(run->TotalTranferFiles() + 1);
        const FileClassPtr file = item->File();
        switch (run->Type()) {
        case enumTransferType::Upload:
            // The size comes from the file's reading thread, once it is open.
            run->CurrentTransferFileName(file ? QFileInfo(file->LocalFileRef()).fileName() : QString());
            run->CurrentByteToTransfer(0);
            run->CurrentTransferByte(0);
            Upload(item);
            break;
        case enumTransferType::Download:
            run->CurrentTransferFileName(file ? file->Name()->Text() : QString());
            run->CurrentByteToTransfer(file ? file->Size()->Value().toLongLong() : 0);
            run->CurrentTransferByte(0);
            Download(item);
            break;
        }
        Report({TransferModule::kKindTransferFile, item});
        if (item->Status() == enumTransferStatus::Failed) {
            run->Status(enumTransferStatus::Failed);
            run->ErrorMessage(item->ErrorMessage());
            break;
        }
        if (item->Status() == enumTransferStatus::Canceled) {
            run->Status(enumTransferStatus::Canceled);
            break;
        }
    }
    if (run->Status() == enumTransferStatus::Running)
        run->Status(enumTransferStatus::Completed);
    Report({TransferModule::kKindTransferStatus, run});
}

void TransferCURL::Upload(const TransferFilePtr& item)
{
    const FileClassPtr file = item->File();
    const QString local = file ? file->LocalFileRef() : QString();
    // Opened, sized and read on a thread of its own: a source on a stalled disk holds up the
    // upload, not the windows. Only a regular file: a pipe or a device could block or never end.
    ReadingFile source;
    if (!source.Open(local)) {
        item->Status(enumTransferStatus::Failed);
        item->ErrorMessage(FileNotReadText());
        return;
    }
    source.SetWake(Wake());
    if (!WaitForDisk([&source] { return source.OpenDone(); }, true)) {
        item->Status(enumTransferStatus::Canceled);
        return;
    }
    if (!source.IsOpen()) {
        item->Status(enumTransferStatus::Failed);
        item->ErrorMessage(FileNotReadText());
        return;
    }
    if (mTransferStatus)
        mTransferStatus->CurrentByteToTransfer(source.Size());
    mSource = &source;
    try {
        for (qint64 attempt = 1; UploadProcess(item, local, attempt); ++attempt) {
        }
    } catch (...) {
        mSource = nullptr;
        throw;
    }
    mSource = nullptr;
}

size_t TransferCURL::ReadPart(char* buffer, size_t size, size_t count, void* self)
{
    const qint64 n = static_cast<TransferCURL*>(self)->Event_Read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

// libcurl rewinds the part when it sends the body again (a redirect, an authentication round).
int TransferCURL::SeekPart(void* self, curl_off_t offset, int origin)
{
    ReadingFile* source = static_cast<TransferCURL*>(self)->mSource;
    if (origin != SEEK_SET || !source)
        return CURL_SEEKFUNC_CANTSEEK;
    source->Rewind(offset);
    return CURL_SEEKFUNC_OK;
}

qint64 TransferCURL::Event_Read(char* data, qint64 max)
{
    ReadingFile* source = mSource;
    if (!source)
        return -1;
    // The disk is behind the line: the windows go on while the reading thread fetches more.
    if (!WaitForDisk([source] { return source->Ready(); }, true))
        return -1;
    const qint64 n = source->Take(data, max);
    if (n > 0 && (!mSincePump.isValid() || mSincePump.elapsed() >= kPumpInWriteMs)) {
        EventPump::TakingInput(); // the transfer window's run: its Cancel must reach it
        mSincePump.start();
        if (mCancel)
            return -1;
    }
    return n;
}

bool TransferCURL::UploadProcess(const TransferFilePtr& item, const QString& local, qint64 attempt)
{
    mLastResponseTransferBytes = 0;
    mSource->Rewind(0);
    std::unique_ptr<curl_mime, MimeDeleter> form(curl_mime_init(Handle()));
    curl_mimepart* part = form ? curl_mime_addpart(form.get()) : nullptr;
    const bool built =
        part && curl_mime_name(part, "myfile") == CURLE_OK &&
        curl_mime_filename(part, QFileInfo(local).fileName().toUtf8().constData()) == CURLE_OK &&
        curl_mime_data_cb(part, mSource->Size(), &ReadPart, &SeekPart, nullptr, this) == CURLE_OK;
    CURLcode result = CURLE_OUT_OF_MEMORY;
    if (built) {
        SetUrl(item->TransferUrl());
        SetMimePost(form.get());
        SetWriteFunction({});
        SetMaxBodyBytes(kMaxUploadReply);
        result = Perform();
        SetMimePost(nullptr);
    }
    const qint64 status = GetInfoResponseCode();

    // A redirect may have turned the post into a GET: then nothing was uploaded.
    char* method = nullptr;
    const bool posted = curl_easy_getinfo(Handle(), CURLINFO_EFFECTIVE_METHOD, &method) == CURLE_OK &&
                        method && qstrcmp(method, "POST") == 0;
    if (result == CURLE_OK && Body().isEmpty() && status == 200 && posted) {
        item->Sent(true);
        const CustomerPtr customer = BaseCustomer();
        const auto service = WebServices::FileTransferService();
        const YesNoAnswer there =
            customer && service ? service->FileExists(customer->CustomerID()->Text(), item->File()->StrPath())
                                : YesNoAnswer::Failure(CallOutcome::Refusal());
        const bool arrived = !there.Failed() && there.IsYes();
        item->Status(arrived ? enumTransferStatus::Completed : enumTransferStatus::Failed);
        // A check that failed says nothing of the file: its cause is told instead.
        const QString cause = there.Failed() ? FailureMessage::Cause(there.Outcome()) : QString();
        if (!cause.isEmpty())
            item->ErrorMessage(cause);
        else if (!arrived)
            item->ErrorMessage(FileNotOnServerText());
        return false;
    }
    if (result == CURLE_ABORTED_BY_CALLBACK && mCancel) {
        item->Status(enumTransferStatus::Canceled);
        return false;
    }
    if (attempt < kMaxAttempts)
        return true;
    item->Status(enumTransferStatus::Failed);
    item->ErrorMessage(ErrorCode(result, status));
    return false;
}

void TransferCURL::Download(const TransferFilePtr& item)
{
    mLastResponseTransferBytes = 0;
    // A Cancel that came between two items: not even the temporary file is made.
    if (mCancel) {
        item->Status(enumTransferStatus::Canceled);
        return;
    }
    const FileClassPtr file = item->File();
    const QString local = file ? file->LocalFileRef() : QString();
    ReplacingFile target;
    if (!IsAllowedTarget(local) || !target.Open(local)) {
        item->Status(enumTransferStatus::Failed);
        item->ErrorMessage(FileNotCreatedText());
        return;
    }
    // The temporary file is created on its writing thread: the windows go on meanwhile, and a
    // file that cannot be created is known before anything is asked of the service.
    target.SetWake(Wake());
    if (!WaitForDisk([&target] { return target.OpenDone(0); }, true)) {
        item->Status(enumTransferStatus::Canceled);
        return;
    }
    if (!target.IsOpen()) {
        item->Status(enumTransferStatus::Failed);
        item->ErrorMessage(FileNotCreatedText());
        return;
    }
    mBinaryStream = &target;
    mReceivedBytes = 0;
    mTooLong = false;
    mExpectedBytes = -1;
    if (const QVariant listed = file->Size()->Value(); listed.isValid() && !listed.isNull()) {
        bool ok = false;
        const qint64 size = listed.toLongLong(&ok);
        mExpectedBytes = ok && size >= 0 ? size : -1;
    }
    SetUrl(item->TransferUrl());
    SetMimePost(nullptr);
    SetWriteFunction([this](const char* bytes, size_t size) {
        return Event_Write(bytes, static_cast<qint64>(size)) == static_cast<qint64>(size);
    });
    CURLcode result = CURLE_FAILED_INIT;
    try {
        result = Perform();
    } catch (...) {
        mBinaryStream = nullptr;
        throw;
    }
    mBinaryStream = nullptr;
    const qint64 status = GetInfoResponseCode();
    // A body without a length header ends where the connection does: one cut short looks
    // complete to libcurl.
    if (result == CURLE_OK && status >= 200 && status < 300 && mExpectedBytes >= 0 &&
        mReceivedBytes != mExpectedBytes)
        result = CURLE_PARTIAL_FILE;
    if (mTooLong)
        result = CURLE_FILESIZE_EXCEEDED;
    // A Cancel or Leave that stopped the transfer once the last byte had been handed over comes
    // too late: the file is whole (as long as the listing and any length header say).
    if ((result == CURLE_ABORTED_BY_CALLBACK || result == CURLE_WRITE_ERROR) && mCancel &&
        ArrivedWhole(status))
        result = CURLE_OK;

    if (result == CURLE_OK && status >= 200 && status < 300) {
        // The disk's part (the flush before the rename, freeing a replaced file's blocks) runs
        // on the writing thread: the windows go on meanwhile.
        target.StartCommit();
        // A Cancel now comes too late: the file is whole, only the disk's part is left (the
        // writes still queued, the flush and the rename; LastByteArrived says so). Leave still
        // ends the wait; the writing thread then finishes the file on its own.
        mFinishing = true;
        const bool waited = WaitForDisk([&target] { return target.CommitDone(0); }, false);
        mFinishing = false;
        if (!waited) {
            item->Status(enumTransferStatus::Canceled);
            return;
        }
        if (target.Committed()) {
            item->Status(enumTransferStatus::Completed);
        } else {
            item->Status(enumTransferStatus::Failed);
            // The disk may refuse the last bytes, or their flush, only after the line has
            // delivered them.
            item->ErrorMessage(target.WriteFailed() ? ErrorCode(CURLE_WRITE_ERROR) : FileNotCreatedText());
        }
        return;
    }
    // Removing the temporary file is left to its writing thread.
    target.Discard();
    // A Cancel while the disk was behind stops the transfer from the write callback.
    if ((result == CURLE_ABORTED_BY_CALLBACK || result == CURLE_WRITE_ERROR) && mCancel) {
        item->Status(enumTransferStatus::Canceled);
        return;
    }
    item->Status(enumTransferStatus::Failed);
    item->ErrorMessage(result != CURLE_OK ? ErrorCode(result) : ErrorCode(result, status));
}

bool TransferCURL::ArrivedWhole(qint64 status) const
{
    if (status < 200 || status >= 300 || mTooLong || mExpectedBytes < 0 || mReceivedBytes != mExpectedBytes)
        return false;
    curl_off_t announced = -1;
    return curl_easy_getinfo(Handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
           (announced < 0 || announced == mReceivedBytes);
}

bool TransferCURL::LastByteArrived() const
{
    return mFinishing || (mBinaryStream && ArrivedWhole(GetInfoResponseCode()));
}

bool TransferCURL::OnProgress(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded)
{
    if (mCancel)
        return true;
    Event_Progress(downloadTotal, downloaded, uploadTotal, uploaded, 0.0);
    // The display's event pump may have asked to stop.
    return mCancel;
}

bool TransferCURL::Event_Progress(qint64 downloadTotal, qint64 downloadNow, qint64 uploadTotal,
                                  qint64 uploadNow, double)
{
    const TransferStatusPtr run = mTransferStatus;
    if (!run)
        return false;
    qint64 total = 0;
    qint64 now = 0;
    curl_off_t speed = 0;
    switch (run->Type()) {
    case enumTransferType::Upload:
        total = uploadTotal;
        now = uploadNow;
        curl_easy_getinfo(Handle(), CURLINFO_SPEED_UPLOAD_T, &speed);
        break;
    case enumTransferType::Download:
        total = downloadTotal;
        now = downloadNow;
        curl_easy_getinfo(Handle(), CURLINFO_SPEED_DOWNLOAD_T, &speed);
        break;
    default:
        return false;
    }
    if (now <= 0)
        return false;
    run->CurrentTransferByte(now);
    run->CurrentByteToTransfer(total);
    run->TransferSpeed(static_cast<double>(speed));
    run->TotalTransferByte(run->TotalTransferByte() + now - mLastResponseTransferBytes);
    mLastResponseTransferBytes = now;
    Report({TransferModule::kKindTransferStatus, run});
    return false;
}

bool TransferCURL::WaitForDisk(const std::function<bool()>& done, bool cancellable)
{
    while (!done()) {
        if (mLeave || (cancellable && mCancel))
            return false;
        // Sleeps until an event comes: the file's thread posts one when done() may have
        // changed. The transfer window's run: its Cancel must reach it.
        EventPump::TakingInput(true);
    }
    mSincePump.start();
    return true;
}

std::function<void()> TransferCURL::Wake() const
{
    QObject* waker = mWaker.get();
    return [waker] { QCoreApplication::postEvent(waker, new QEvent(QEvent::User)); };
}

qint64 TransferCURL::Event_Write(const char* data, qint64 length)
{
    if (!mTransferStatus || mTransferStatus->Type() != enumTransferType::Download)
        return length;
    if (!mBinaryStream)
        return 0;
    // More of the file than its size: the rest is not even written. (The body of an error
    // answer is no part of the file.)
    const long status = ResponseCode();
    if (status >= 200 && status < 300 && mExpectedBytes >= 0 && mReceivedBytes + length > mExpectedBytes) {
        mTooLong = true;
        return 0;
    }
    // The disk is behind the line: the windows go on while its queue drains.
    ReplacingFile* stream = mBinaryStream;
    if (!WaitForDisk([stream] { return stream->WaitForRoom(0); }, true))
        return 0;
    if (!mBinaryStream->Write(data, length))
        return 0;
    mReceivedBytes += length;
    if (!mSincePump.isValid() || mSincePump.elapsed() >= kPumpInWriteMs) {
        EventPump::TakingInput(); // the transfer window's run: its Cancel must reach it
        mSincePump.start();
        if (mCancel)
            return 0;
    }
    return length;
}

qint64 TransferCURL::GetInfoResponseCode() const
{
    const long response = ResponseCode();
    if (response != 0)
        return response;
    const long tunnel = ConnectCode();
    return tunnel >= 200 && tunnel < 300 ? 0 : tunnel;
}
