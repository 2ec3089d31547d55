#pragma once

class FakeService;
class FakeData;
class FakeFileContents;

// The upload page "Upload.aspx" and the download page "FileDownload.aspx" of the local
// service, storing into and serving from the customers' file stores.
//
// Upload: POST Upload.aspx?id=<CustomerID>&path=<path in the store>, a multipart form with
// exactly one part "myfile" that carries a file name; the parent folder must exist. Answers
// 200 with an empty body and records the file. Download: GET FileDownload.aspx?userID=
// <the customer's UserID>&filePath=<FTPLocalPath><path in the store>; answers the file's
// bytes, or 404 with an error page. Query values are form-encoded ("+" a space, "%2B" a
// plus); a value with a character that should have been coded, a missing, repeated or
// unknown parameter is refused (400) and logged as an error. Both pages stream: a large
// file is never held in memory.
class FakeTransferPages {
  public:
    static constexpr const char* UploadPage = "Upload.aspx";
    static constexpr const char* DownloadPage = "FileDownload.aspx";
    static void Register(FakeService& service, FakeData& data, FakeFileContents& contents);
};
