/*
 * Holds the translation table to fixed expectations: which keys exist, what each language must
 * have, and what the translations of one key must share. ExpectedKeys() drives most of the loops,
 * and TextOf() and TipOf() fetch the entry for a key joined with a language code. Placeholders()
 * and CountLineEnds() reduce a text to the parts that can be compared across languages. One test
 * reads the raw JSON instead, since the loaded table no longer shows that a key was written twice.
 * The tests only read shared data and need no order among themselves.
 */
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

// Checks on the data itself: every key in every language, and what must agree between
// the three translations of one key.

namespace {

// The keys the table has to hold; a key lost from the data or added to it shows up against this
// list. The spelling counts, letter case included, because it is compared with TextID(). A new key
// has to be added here, and the 345 has to be raised in the two tests that count entries. If its
// texts have a placeholder, a line end or a tool tip, the expectations in the tests further down
// need a new row or total as well.
const QStringList& ExpectedKeys()
{
    // Built on the first call and then kept, so each call returns a reference to the same list.
    // Callers rely on that when they take cbegin() from one call and cend() from another: with a
    // list returned by value, the two iterators would belong to different objects.
    static const QStringList keys{
        "MessageBox_UpdateFailed",
        "MessageBox_MailFailed",
        "MessageBox_PasswordNotKept",
        "MessageBox_ProxyPasswordNotKept",
        "MessageBox_CertificateNotTrusted",
        "MessageBox_AnswerNotRead",
        "MessageBox_HostNotResolved",
        "MessageBox_HostNotConnected",
        "MessageBox_HostTimedOut",
        "MessageBox_HostNotReached",
        "MessageBox_ProxyAuthenticationRequired",
        "MessageBox_ProxyNotReached",
        "MessageBox_ConnectionBroken",
        "MessageBox_ServiceFault",
        "MessageBox_ServiceErrorPage",
        "MessageBox_UpdateCheckNotStarted",
        "MessageBox_NotLoggedIn",
        "MessageBox_CustomersNotLoaded",
        "MessageBox_ChangeNotSaved",
        "MessageBox_NothingSent",
        "MessageBox_JobNotCreated",
        "MessageBox_JobNotReleased",
        "MessageBox_NotReleased",
        "MessageBox_NotReleasedKept",
        "MessageBox_ReleasePartlyNotSaved",
        "MessageBox_DesktopNotMade",
        "MessageBox_NoServerTime",
        "MessageBox_JobNoServerTime",
        "MessageBox_ReleaseNoServerTime",
        "MessageBox_ReleasePartlyTaken",
        "MessageBox_SellerMailNotSent",
        "MessageBox_OrdersNotLoaded",
        "MessageBox_CustomerOrdersNotLoaded",
        "MessageBox_ReleaseNotPutBack",
        "MessageBox_DeliveryNotSent",
        "MessageBox_BrowserNotOpened",
        "MessageBox_TemplateOrderNotLoaded",
        "MessageBox_FolderNotRead",
        "MessageBox_SaveFolderNotRead",
        "MessageBox_SubfolderNotRead",
        "MessageBox_UploadNotChecked",
        "MessageBox_UploadFolderNotMade",
        "MessageBox_NewFolderNotMade",
        "MessageBox_NewFolderNotRead",
        "MessageBox_ChangeKeptNotReread",
        "MessageBox_StageKeptNotReread",
        "MessageBox_NotReleasedKeptNotReread",
        "MessageBox_OrderNotReadAgain",
        "MessageBox_NotRenamed",
        "MessageBox_NotDeleted",
        "MessageBox_NewFolderUnknown",
        "MessageBox_RenameUnknown",
        "MessageBox_DeleteUnknown",
        "MessageBox_ChangeNotSavedInputKept",
        "MessageBox_ChangeNotTakenInputKept",
        "MessageBox_ReleaseUnknown",
        "MessageBox_NewJobReleaseUnknown",
        "MessageBox_OrderStillUnknown",
        "MessageBox_DoubtsNotRead",
        "MessageBox_DoubtsNotMoved",
        "MessageBox_DoubtsNotWritten",
        "MessageBox_HeldBackProgramEnds",
        "MessageBox_HeldBackRecordBusy",
        "MessageBox_HeldBackRecordNotWritable",
        "MessageBox_HeldBackOtherProgramSettles",
        "MessageBox_PlanNotReleased",
        "MessageBox_PlanKept",
        "MessageBox_PlanStageNotDone",
        "MessageBox_PlanNotSaved",
        "MessageBox_PlanMade",
        "MessageBox_PlanNotMade",
        "MessageBox_MailLeftOnItsWay",
        "MessageBox_PlanJob",
        "MessageBox_HeldBackRecordNotReadable",
        "MessageBox_AlreadyReleased",
        "MessageBox_OrderNotReadBeforeChange",
        "MessageBox_ReadAlreadyReleased",
        "MessageBox_ReadAlreadyCancelled",
        "MessageBox_ReadAlreadyFinished",
        "MessageBox_ReadAlreadyProofed",
        "MessageBox_DoneOwedSentNow",
        "MessageBox_ChangedElsewhere",
        "MessageBox_MovedOnReleased",
        "MessageBox_MovedOnCancelled",
        "MessageBox_MovedOnFinished",
        "MessageBox_MovedOnChanged",
        "MessageBox_WhyProgramEnds",
        "MessageBox_WhyRecordBusy",
        "MessageBox_WhyRecordNotWritable",
        "MessageBox_WhyRecordNotReadable",
        "MessageBox_WhyOtherProgramSettles",
        "MessageBox_StoppedAfterSent",
        "MessageBox_MailKeptForNextRead",
        "MessageBox_NewJobUploadBrokenOff",
        "MessageBox_NewJobUploadBrokenOffUncounted",
        "MessageBox_NewJobImagesArrived",
        "MessageBox_PasswordNotKeptKeyringAsks",
        "MessageBox_PasswordMayBeKeptLater",
        "MessageBox_StoppedAfterSentForGood",
        "MessageBox_StoppedAfterSentPartlyForGood",
        "RecordCause_HeldByAnother",
        "RecordCause_DiskFull",
        "RecordCause_ReadOnly",
        "RecordCause_FolderReadOnly",
        "RecordCause_DiskNotWritten",
        "RecordCause_NotWritten",
        "RecordCause_NotAFile",
        "RecordCause_NotReadable",
        "RecordCause_NoThread",
        "RecordCause_JournalReadOnly",
        "MessageBox_MailUnknown",
        "MessageBox_SellerMailUnknown",
        "MessageBox_DeliveryUnknown",
        "MessageBox_DownloadNotChecked",
        "MessageBox_JobFolderNotChecked",
        "MessageBox_VersionNotChecked",
        "MessageBox_MinVersionNotChecked",
        "message_SameNameInUpload",
        "MessageBox_DropNotUploaded",
        "MessageBox_Error214",
        "MessageBox_ChangePartlySaved",
        "MessageBox_ChangePartlyTaken",
        "MessageBox_ChangePartlySavedInputKept",
        "MessageBox_ChangePartlyTakenInputKept",
        "MessageBox_NoLongerCancellable",
        "MessageBox_NoLongerPossible",
        "MessageBox_NoLongerChangeable",
        "MessageBox_NoLongerCancelled",
        "MessageBox_NoLongerFinished",
        "MessageBox_NothingSentNow",
        "MessageBox_OnlyOwedSent",
        "Label_SellerMail",
        "MessageBox_OwedMailNotSent",
        "MessageBox_ReleasePartlyUnknown",
        "MessageBox_OwedUnknown",
        "MessageBox_NotWhileOwedOpen",
        "MessageBox_JobMayExist",
        "MessageBox_StagePartlySaved",
        "MessageBox_StagePartlyTaken",
        "MessageBox_NewJobNotReleased",
        "MessageBox_NewJobReleaseNotTaken",
        "MessageBox_NewJobNotReleasedKept",
        "MessageBox_NewJobReleaseNotPutBack",
        "MessageBox_NewJobUploadedNotReleased",
        "MessageBox_NewJobUploadIncomplete",
        "MessageBox_NewJobUploadNotChecked",
        "MessageBox_NewJobUploadFolderNotMade",
        "MessageBox_NewJobNothingUploaded",
        "MessageBox_NewJobWithoutFileStore",
        "MessageBox_NewJobUploadCanceled",
        "MessageBox_JobMayBeCreated",
        "MessageBox_JobMayBeCreatedNotListed",
        "MessageBox_JobCreatedAllTheSame",
        "Label_NewFiles",
        "checkbox_savepassword",
        "Label_Appointed",
        "Label_Delivery",
        "Label_Canceled",
        "Label_TransferFinishing",
        "Label_TransferFinished",
        "Label_Images",
        "Label_Folders",
        "Label_AddUploadTime",
        "Label_UpdateFolderView",
        "Label_DeleteSelection",
        "Label_SaveOnDesktop",
        "Label_SaveInFolder",
        "Label_AddNewFiles",
        "Label_CreateNewFolder",
        "Titel_JobWizzard",
        "Label_NewJob",
        "Label_SelectImages",
        "Label_SelectFolder",
        "Label_Select",
        "Label_ChooseImagesforProcessing",
        "Label_ChooseFolderforProcessing",
        "Label_DontShowAgain",
        "Label_Continue",
        "textbox_UserName",
        "textbox_Password",
        "button_Login",
        "Label_Save",
        "Label_Cancel",
        "button_cancel",
        "Label_Open",
        "Label_New",
        "Label_Refresh",
        "Label_OrderNr",
        "Label_OrderName",
        "Label_OrderQuantity",
        "Label_ProductionUnit",
        "Label_OrderRelease",
        "Label_OrderRequest",
        "Label_OrderStatus",
        "Label_Change",
        "Label_Order",
        "Label_Back",
        "Label_JobStatusFinish",
        "Label_JobStatusPartialDeliver",
        "Label_JobStatusDeliver",
        "Label_JobStatusInProcess",
        "Label_JobStatusNew",
        "Label_JobStatusOrdered",
        "Label_JobStatusQualityCheck",
        "Label_JobStatusInUpload",
        "Label_JobStatusInDownload",
        "Label_FileQuit",
        "Label_MenuSettings",
        "Label_SettingsReset",
        "Label_CheckForUpdates",
        "Label_MenuAbout",
        "Label_FileMenu",
        "Label_EditMenu",
        "Label_Billing",
        "Label_Access",
        "Label_EditCut",
        "Label_EditCopy",
        "Label_EditPaste",
        "Label_EditClear",
        "Label_EditSelectAll",
        "Label_TextName",
        "Label_TextInfo",
        "Label_TextQuantity",
        "Label_TextQuantityInfo",
        "Label_TextClipping",
        "Label_TextMasking",
        "Label_Suche",
        "Label_TextAlphaMask",
        "Label_TextVectorizing",
        "Label_TextColorCorrection",
        "Label_TextComposing",
        "Label_TextStandard",
        "Label_ProductionFinish",
        "Label_JobChecked",
        "Label_ListName",
        "Label_ListModifyDate",
        "Label_ListSize",
        "Label_JobReleaseDate",
        "Label_JobRquestDate",
        "Label_From",
        "Label_Finish",
        "message_FileExists",
        "button_replace",
        "message_FileToBig",
        "message_FileToSmall",
        "message_FileNameRefused",
        "message_FileExistsOnServer",
        "Message_ProductionTimeWarning",
        "Message_ProductionTimeWrong",
        "Label_RequestDeliverInfo",
        "Label_ReleaseOrder",
        "Label_Heute",
        "Label_Mo",
        "Label_Di",
        "Label_Mi",
        "Label_Do",
        "Label_Fr",
        "Label_Sa",
        "Label_So",
        "Label_Januar",
        "Label_Februar",
        "Label_Maerz",
        "Label_April",
        "Label_Mai",
        "Label_Juni",
        "Label_Juli",
        "Label_August",
        "Label_September",
        "Label_Oktober",
        "Label_November",
        "Label_Dezember",
        "Label_SelectFiles",
        "Label_FileSelection",
        "Label_FolderSelection",
        "Label_NewFolder",
        "Label_Delete",
        "Label_JobCreateWarning",
        "Titel_Calendar",
        "label_transfer",
        "label_Production",
        "label_Check",
        "Label_Waitingfortransfer",
        "label_WaitingProductionstart",
        "lbProtocolListBoxTitle",
        "cbxNeedProxyCredentials",
        "lbUserName",
        "lbPassword",
        "btnTestConnection",
        "btnClose",
        "miSettingsReset",
        "message_FolderPathToLong",
        "message_FilePathToLong",
        "message_CanNotRename",
        "message_CanNotMoveToTrash",
        // Kept in the table although no window shows them today.
        "Label_Unknown",
        "Label_Completed",
        "Label_Transfererror",
        "Label_Files",
        "SettingsGeneral",
        "SettingsAdvance",
        "Label_Start",
        "Label_Stop",
        "Label_AddAutoJob",
        "Label_RemoveAutoJob",
        "Label_Quit",
        "button_Settings",
        "Label_UID",
        "Label_PWD",
        "Form_Settings",
        "Label_Hide",
        "Label_AppSettings",
        "Label_SaveLoginData",
        "Label_UseFTPFileTransfer",
        "Label_Compression",
        "Label_JobResultTime",
        "Label_ProxySettings",
        "Label_UseSystemProxy",
        "Label_ProxyName",
        "Label_ProxyPort",
        "Label_ProxyUID",
        "Label_ProxyPWD",
        "Label_OrderInfo",
        "Label_DeleteOrder",
        "Label_SearchInfo",
        "Label_SearchStart",
        "Label_JobStatusProofed",
        "Label_Info",
        "Label_AutoJob",
        "Label_LoginError",
        "Label_NoConnection",
        "Label_NewOrderName",
        "Label_DetailSave",
        "Label_DetailChange",
        "Label_DetailClose",
        "Titel_Progress",
        "Titel_Settings",
        "Label_TextFullservice",
        "Label_TextProductionRelease",
        "Label_ProductionRelease",
        "Label_UpdateAppInfo",
        "Label_CopyFiles",
        "Label_Rename",
        "Label_CopyToDesktop",
        "Label_SaveAs",
        "Label_JobWizard",
    };
    return keys;
}

const TextDictionary& ProgramTexts()
{
    return Globals::TextItems();
}

// Goes through Item() and not GetText(), because GetText() answers a missing key with the key
// itself, which would pass for a real text in the checks below. The marker "<missing>" fails a
// comparison with an expected text and shows in the test output what went wrong.
QString TextOf(const QString& key, const QString& language)
{
    // An entry is found under its key and language code joined without a separator: "Label_Mo" and
    // "de-DE" give "Label_Mode-DE".
    const TextItem* item = ProgramTexts().Item(key + language);
    return item ? item->Text() : QStringLiteral("<missing>");
}

// An entry without a tool tip gives an empty string, a missing entry gives the marker. The two
// must stay apart, since several tests expect an empty tool tip and should not pass when the whole
// entry is gone.
QString TipOf(const QString& key, const QString& language)
{
    const TextItem* item = ProgramTexts().Item(key + language);
    return item ? item->Tooltip() : QStringLiteral("<missing>");
}

// Reduces a text to its {...} parts, braces included, so that translations can be compared by
// their placeholders alone. "\"{filename}\": Files larger then 900MB are unsupported." gives a
// list with the single element "{filename}". Letter case is kept, so "{fileName}" and "{filename}"
// count as different. A text without placeholders gives an empty list, and a placeholder used
// twice is listed twice.
QStringList Placeholders(const QString& text)
{
    // The class [^{}] keeps a match from running across another brace: "{a} and {b}" gives two
    // matches instead of one long one, and "{a{b}}" gives only "{b}". The pattern is static so
    // that it is compiled once, although the function runs several times for each key.
    static const QRegularExpression pattern(QStringLiteral("\\{[^{}]*\\}"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    // Word order differs between languages, so a translation may name its placeholders in another
    // order. Sorting makes the lists comparable; expected lists with more than one element must
    // therefore be written in sorted order too.
    found.sort();
    return found;
}

// Counts the three kinds of line end separately. A text with one "\r\n" gives {1, 0, 0} and a text
// with one bare "\r" gives {0, 1, 0}; both break the line once, yet they must not compare as
// equal, because the kind of line end is part of what the translations have to share.
struct LineEnds {
    qsizetype crlf = 0, loneCr = 0, loneLf = 0;
    // The defaulted comparison covers all three counters, and it would take in a counter added
    // later without further change.
    bool operator==(const LineEnds&) const = default;
};

// Walks through the text once and puts each line end into exactly one counter. For "a\r\n\rb\r"
// the pair at index 1 counts as one crlf, the "\r" at index 3 is followed by "b" and counts as
// loneCr, and so does the "\r" at the end, which gives {1, 2, 0}. An empty text gives all zeros.
LineEnds CountLineEnds(const QString& text)
{
    LineEnds ends;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The pair has to be tested before the single characters, or its "\r" would be counted as
        // a lone one. The check on i + 1 comes before text[i + 1] is read, since a "\r" may be the
        // last character of the text.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++ends.crlf;
            // Steps over the "\n" of the pair, which the next round would otherwise count as a
            // lone one.
            ++i;
        } else if (text[i] == u'\r') {
            ++ends.loneCr;
        } else if (text[i] == u'\n') {
            ++ends.loneLf;
        }
    }
    return ends;
}

} // namespace

// Proves that list and table match in both directions. The list has 345 different keys, each of
// them is found in each language, and the table holds 345 * 3 = 1035 entries in all, so there is
// no room for an entry that is not listed.
TEST(TextTable, HoldsExactlyTheListedKeysInEveryLanguage)
{
    ASSERT_EQ(ExpectedKeys().size(), 345);
    // A set drops repeats, so its size falls below 345 as soon as one key stands in the list
    // twice. Without this check, a repeated key could take the place of a forgotten one while the
    // plain count still looked right.
    ASSERT_EQ(QSet<QString>(ExpectedKeys().cbegin(), ExpectedKeys().cend()).size(), 345);
    for (const QString& language : TextDictionary::Languages()) {
        for (const QString& key : ExpectedKeys()) {
            const TextItem* item = ProgramTexts().Item(key + language);
            // ASSERT and not EXPECT, because the next lines use the pointer. A missing entry ends
            // the whole test here, and the joined key in the message tells which one it was.
            ASSERT_NE(item, nullptr) << qPrintable(key + language);
            // The entry has to carry the key in the listed spelling. The lookup tests show that
            // letter case is ignored when searching by key, so finding an entry does not yet prove
            // that its key is written as listed.
            EXPECT_EQ(item->TextID(), key);
            EXPECT_EQ(item->LanguageID(), language);
        }
    }
    // Nothing besides the listed entries.
    EXPECT_EQ(ProgramTexts().Count(), 345 * TextDictionary::Languages().size());
    // Fixes the order as well as the codes. Other checks compare sorted lists with Languages()
    // directly, and that works only while it is in sorted order itself.
    EXPECT_EQ(TextDictionary::Languages(), (QStringList{"de-DE", "en-US", "pt-PT"}));
}

// Reads the JSON as it was written, because the check is about something the loaded table cannot
// show: with one key given twice, the later entry takes the place of the earlier one and the
// table's count stays the same. The raw array would then have 346 elements.
TEST(TextTable, DataNamesEachKeyOnceWithAllThreeLanguages)
{
    // A key written twice would silently replace the first translation.
    QFile file(QStringLiteral(":/texts/TextTable.json"));
    // The path starts with ":/", so the data comes from the Qt resources built into the test
    // program. If they are not linked in, the file does not open and the test ends here instead of
    // going on with empty data.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
    // This also catches data that is not valid JSON: fromJson() then returns a null document,
    // whose array() is empty, and the size is 0 instead of 345.
    ASSERT_EQ(entries.size(), 345);
    QSet<QString> seen;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString key = entry.value("key").toString();
        // Keys are compared case-folded because the lookup ignores letter case. "Label_Save" and
        // "label_save" would be one and the same key to a caller, so the data may not contain
        // both.
        EXPECT_FALSE(seen.contains(key.toCaseFolded())) << qPrintable(key);
        seen.insert(key.toCaseFolded());
        QStringList members = entry.keys();
        // What remains after "key" is taken out must be exactly the language codes. A missing
        // language and an unknown extra member both make the lists differ. The comparison is by
        // position, which is why the names are sorted to match the order of Languages().
        members.removeOne("key");
        members.sort();
        EXPECT_EQ(members, TextDictionary::Languages()) << qPrintable(key);
        for (const QString& language : TextDictionary::Languages()) {
            const QJsonObject texts = entry.value(language).toObject();
            // "text" is required and has to be a string, but it may be empty, as it is for
            // Label_SearchStart. A language that is missing or not an object turns into an empty
            // object here, and its absent "text" fails the check.
            EXPECT_TRUE(texts.value("text").isString()) << qPrintable(key + language);
            // "tip" is optional, so it is accepted but not asked for. Any other name is reported,
            // which catches a misspelled "tip" that would otherwise look like an entry without a
            // tool tip.
            for (const QString& field : texts.keys())
                EXPECT_TRUE(field == "text" || field == "tip") << qPrintable(key + language + " " + field);
        }
    }
}

// An empty translation would not fall back to the key, since an entry with an empty text still
// counts as found; the window would show nothing at all. The loop covers English as well as the
// other two languages.
TEST(TextTable, NoKeyWithoutAGermanAndAPortugueseText)
{
    for (const QString& key : ExpectedKeys()) {
        // Only the search button is meant to have no caption.
        if (key == "Label_SearchStart")
            continue;
        // trimmed() makes a text of blanks alone count as empty. Punctuation is enough to pass,
        // which matters for Label_ProxyPort with its English text ":".
        for (const QString& language : TextDictionary::Languages())
            EXPECT_FALSE(TextOf(key, language).trimmed().isEmpty()) << qPrintable(key + language);
    }
    for (const QString& language : TextDictionary::Languages())
        EXPECT_EQ(TextOf("Label_SearchStart", language), QString()) << qPrintable(language);
    // The login check box has a Portuguese caption of its own.
    EXPECT_NE(TextOf("checkbox_savepassword", "pt-PT"), TextOf("checkbox_savepassword", "en-US"));
}

// Placeholders are replaced by name, so a translation that drops, adds or respells one would show
// the raw braces or lose the value. First the languages are compared with each other, then with
// the names that the rest of the program expects; the first step alone would not notice a name
// changed in all three languages at once.
TEST(TextTable, PlaceholdersAgreeInAllLanguages)
{
    for (const QString& key : ExpectedKeys()) {
        // English serves as the reference for the other two languages. As all three lists must be
        // equal, a rule checked on the English list also holds for the others once the comparison
        // below has passed.
        const QStringList english = Placeholders(TextOf(key, "en-US"));
        // No placeholder may stand twice in one text. Placeholders() keeps repeats while the set
        // drops them, so a text with "{filename}" in two places would give 2 against 1.
        EXPECT_EQ(english.size(), QSet<QString>(english.cbegin(), english.cend()).size()) << qPrintable(key);
        for (const QString& language : {QStringLiteral("de-DE"), QStringLiteral("pt-PT")}) {
            EXPECT_EQ(Placeholders(TextOf(key, language)), english) << qPrintable(key + language);
            // Tool tips are shown as they stand, so a placeholder in one would reach the user
            // unreplaced.
            EXPECT_TRUE(Placeholders(TipOf(key, language)).isEmpty()) << qPrintable(key + language);
        }
    }
    // The callers replace exactly these; a lost or re-cased one would show raw.
    const QList<std::pair<QString, QString>> expected{
        {"message_FileExists", "{filename}"},
        {"message_FileExistsOnServer", "{filename}"},
        {"message_FileToBig", "{filename}"},
        {"message_FileToSmall", "{filename}"},
        {"message_FileNameRefused", "{filename}"},
        {"message_FilePathToLong", "{fileName}"},
        {"message_FolderPathToLong", "{folderName}"},
        {"message_CanNotMoveToTrash", "{folderName}"},
        {"Label_JobCreateWarning", "{customerName}"},
        {"Message_ProductionTimeWarning", "{DefaultProductionTime}"},
        {"Message_ProductionTimeWrong", "{MinProductionTime}"},
        {"MessageBox_ReleasePartlyTaken", "{fields}"},
        {"MessageBox_ReleaseNotPutBack", "{fields}"},
        {"MessageBox_SaveFolderNotRead", "{folderName}"},
        {"MessageBox_SubfolderNotRead", "{folderName}"},
        {"MessageBox_UploadNotChecked", "{fileName}"},
        {"MessageBox_UploadFolderNotMade", "{fileName}"},
        {"MessageBox_NotRenamed", "{fileName}"},
        {"MessageBox_NotDeleted", "{fileName}"},
        {"MessageBox_NewFolderUnknown", "{folderName}"},
        {"MessageBox_RenameUnknown", "{fileName}"},
        {"MessageBox_DeleteUnknown", "{fileName}"},
        {"MessageBox_DropNotUploaded", "{files}"},
        {"MessageBox_BrowserNotOpened", "{address}"},
        {"MessageBox_NotReleasedKept", "{fields}"},
        {"MessageBox_ReleasePartlyNotSaved", "{fields}"},
        {"MessageBox_ChangePartlySaved", "{fields}"},
        {"MessageBox_ChangePartlyTaken", "{fields}"},
        {"MessageBox_ChangePartlySavedInputKept", "{fields}"},
        {"MessageBox_ChangePartlyTakenInputKept", "{fields}"},
        {"MessageBox_StagePartlySaved", "{fields}"},
        {"MessageBox_StagePartlyTaken", "{fields}"},
        {"MessageBox_NewJobNotReleasedKept", "{fields}"},
        {"MessageBox_NewJobReleaseNotPutBack", "{fields}"},
        {"MessageBox_NewJobUploadNotChecked", "{fileName}"},
        {"MessageBox_NewJobUploadFolderNotMade", "{fileName}"},
        {"MessageBox_NewFolderNotRead", "{folderName}"},
        {"MessageBox_ChangeKeptNotReread", "{fields}"},
        {"MessageBox_StageKeptNotReread", "{fields}"},
        {"MessageBox_NotReleasedKeptNotReread", "{fields}"},
        {"MessageBox_OnlyOwedSent", "{fields}"},
        {"MessageBox_ReleasePartlyUnknown", "{fields}"},
        {"MessageBox_OwedUnknown", "{fields}"},
        {"MessageBox_DoubtsNotWritten", "{detail}"},
        {"MessageBox_HeldBackRecordNotWritable", "{detail}"},
        {"MessageBox_HeldBackRecordNotReadable", "{detail}"},
        {"MessageBox_PlanKept", "{fields}"},
        {"MessageBox_PlanStageNotDone", "{fields}"},
        {"MessageBox_PlanNotSaved", "{fields}"},
        {"MessageBox_ChangedElsewhere", "{fields}"},
        {"MessageBox_WhyRecordNotWritable", "{detail}"},
        {"MessageBox_WhyRecordNotReadable", "{detail}"},
    };
    // The question for two files of one upload names both and the server name they share.
    const QStringList sameName{"{file1}", "{file2}", "{filename}"};
    // Counts the keys whose English text has at least one placeholder, to find those that nobody
    // listed above.
    qsizetype keysWithPlaceholders = 0;
    for (const QString& key : ExpectedKeys())
        keysWithPlaceholders += Placeholders(TextOf(key, "en-US")).isEmpty() ? 0 : 1;
    // The extra 1 is message_SameNameInUpload, which has three placeholders and is checked on its
    // own. Together with the checks below, which require a placeholder for each listed key, an
    // equal count means that no other key has one. A new text with a placeholder therefore fails
    // here until it gets a row.
    EXPECT_EQ(keysWithPlaceholders, expected.size() + 1);
    // sameName is in sorted order, as Placeholders() returns it: at the fifth character "1" comes
    // before "2", and both come before "n". The texts themselves may use another order.
    for (const QString& language : TextDictionary::Languages())
        EXPECT_EQ(Placeholders(TextOf("message_SameNameInUpload", language)), sameName)
            << qPrintable(language);
    // Compares with a list of exactly one element, so a listed key fails on a second placeholder
    // too, not only on a missing or respelled one.
    for (const auto& [key, placeholder] : expected)
        for (const QString& language : TextDictionary::Languages())
            EXPECT_EQ(Placeholders(TextOf(key, language)), QStringList{placeholder})
                << qPrintable(key + language);
}

// A translation must have as many line ends as the others, and of the same kind. Most texts are a
// single line, so only the exceptions are listed; tool tips may have no line end in any language.
TEST(TextTable, LineStructureAgreesInAllLanguages)
{
    // The counts stand in the order "\r\n", bare "\r", bare "\n". Label_RequestDeliverInfo is the
    // one text with a bare "\r"; ForDisplay() turns that into a newline as well. The numbers count
    // line ends and not lines, so MessageBox_Error214 with its 3 has four lines.
    const QHash<QString, LineEnds> multiLine{
        {"MessageBox_Error214", {3, 0, 0}},
        {"MessageBox_PasswordNotKeptKeyringAsks", {2, 0, 0}},
        {"MessageBox_PasswordMayBeKeptLater", {1, 0, 0}},
        {"miSettingsReset", {1, 0, 0}},
        {"Label_RequestDeliverInfo", {0, 1, 0}},
        {"MessageBox_UpdateFailed", {1, 0, 0}},
        {"MessageBox_NoServerTime", {1, 0, 0}},
        {"MessageBox_JobNoServerTime", {1, 0, 0}},
        {"MessageBox_ReleaseNoServerTime", {1, 0, 0}},
        {"MessageBox_OrdersNotLoaded", {1, 0, 0}},
        {"MessageBox_CustomerOrdersNotLoaded", {1, 0, 0}},
        {"MessageBox_ReleaseNotPutBack", {1, 0, 0}},
        {"MessageBox_DeliveryNotSent", {1, 0, 0}},
        {"MessageBox_BrowserNotOpened", {1, 0, 0}},
        {"MessageBox_TemplateOrderNotLoaded", {1, 0, 0}},
        {"MessageBox_FolderNotRead", {1, 0, 0}},
        {"MessageBox_SaveFolderNotRead", {1, 0, 0}},
        {"MessageBox_SubfolderNotRead", {1, 0, 0}},
        {"MessageBox_UploadNotChecked", {1, 0, 0}},
        {"MessageBox_UploadFolderNotMade", {1, 0, 0}},
        {"MessageBox_NewFolderNotMade", {1, 0, 0}},
        {"MessageBox_NewFolderNotRead", {1, 0, 0}},
        {"MessageBox_NotRenamed", {1, 0, 0}},
        {"MessageBox_NotDeleted", {1, 0, 0}},
        {"MessageBox_NewFolderUnknown", {1, 0, 0}},
        {"MessageBox_RenameUnknown", {1, 0, 0}},
        {"MessageBox_DeleteUnknown", {1, 0, 0}},
        {"MessageBox_ChangeNotSavedInputKept", {1, 0, 0}},
        {"MessageBox_ChangeNotTakenInputKept", {1, 0, 0}},
        {"MessageBox_DownloadNotChecked", {1, 0, 0}},
        {"MessageBox_JobFolderNotChecked", {1, 0, 0}},
        {"MessageBox_VersionNotChecked", {1, 0, 0}},
        {"MessageBox_MinVersionNotChecked", {1, 0, 0}},
        {"MessageBox_DropNotUploaded", {1, 0, 0}},
        {"MessageBox_PasswordNotKept", {1, 0, 0}},
        {"MessageBox_ProxyPasswordNotKept", {1, 0, 0}},
        {"MessageBox_ProxyAuthenticationRequired", {1, 0, 0}},
        {"MessageBox_ChangeNotSaved", {1, 0, 0}},
        {"MessageBox_NotReleased", {1, 0, 0}},
        {"MessageBox_NotReleasedKept", {1, 0, 0}},
        {"MessageBox_ChangePartlySaved", {1, 0, 0}},
        {"MessageBox_ChangePartlyTaken", {1, 0, 0}},
        {"MessageBox_ChangePartlySavedInputKept", {1, 0, 0}},
        {"MessageBox_ChangePartlyTakenInputKept", {1, 0, 0}},
        {"MessageBox_StagePartlySaved", {1, 0, 0}},
        {"MessageBox_StagePartlyTaken", {1, 0, 0}},
        {"MessageBox_NewJobNotReleased", {1, 0, 0}},
        {"MessageBox_NewJobReleaseNotTaken", {1, 0, 0}},
        {"MessageBox_NewJobNotReleasedKept", {1, 0, 0}},
        {"MessageBox_NewJobReleaseNotPutBack", {1, 0, 0}},
        {"MessageBox_NewJobUploadedNotReleased", {1, 0, 0}},
        {"MessageBox_NewJobUploadIncomplete", {1, 0, 0}},
        {"MessageBox_NewJobUploadNotChecked", {1, 0, 0}},
        {"MessageBox_NewJobUploadFolderNotMade", {1, 0, 0}},
        {"MessageBox_NewJobNothingUploaded", {1, 0, 0}},
        {"MessageBox_NewJobWithoutFileStore", {1, 0, 0}},
        {"MessageBox_NewJobUploadCanceled", {1, 0, 0}},
        {"MessageBox_JobMayBeCreated", {1, 0, 0}},
        {"MessageBox_JobMayBeCreatedNotListed", {1, 0, 0}},
        {"MessageBox_JobCreatedAllTheSame", {1, 0, 0}},
    };
    for (const QString& key : ExpectedKeys()) {
        // For a key that is not in the hash, value() returns a default LineEnds with all counters
        // at 0. A key without a row is thereby required to be a single line: Label_Save must give
        // {0, 0, 0} in each language.
        const LineEnds expected = multiLine.value(key);
        for (const QString& language : TextDictionary::Languages()) {
            EXPECT_TRUE(CountLineEnds(TextOf(key, language)) == expected) << qPrintable(key + language);
            // LineEnds{} has all counters at 0, so this one comparison rules out all three kinds
            // of line end.
            EXPECT_TRUE(CountLineEnds(TipOf(key, language)) == LineEnds{}) << qPrintable(key + language);
        }
    }
    // Lines that end in a blank keep it in every language.
    for (const QString& language : TextDictionary::Languages()) {
        // Index 2 is the third of the four lines, the one that ends in "...) " before its "\r\n"
        // in German. The split is on "\r\n", so the blank stays at the end of the piece. at(2)
        // needs at least three pieces, which follows from the three line ends required above.
        EXPECT_EQ(TextOf("MessageBox_Error214", language).split("\r\n").at(2).back(), u' ');
        // The one line end gives two pieces, and the blank belongs to the end of the first.
        EXPECT_EQ(TextOf("miSettingsReset", language).split("\r\n").at(0).back(), u' ');
    }
}

// Some texts are joined to a value or to another text and bring their own blank along. A
// translation that loses it would run the words together, and one that gains it would shift the
// text. The loop compares whether there is a blank at each edge, not how many there are; the rows
// below fix the exact texts for three such keys.
TEST(TextTable, BlanksAtTheEdgesAgreeInAllLanguages)
{
    for (const QString& key : ExpectedKeys()) {
        const QString english = TextOf(key, "en-US");
        // front() and back() may not be called on an empty string. Label_SearchStart has an empty
        // text, so it has no edges to compare and is passed over.
        if (english.isEmpty())
            continue;
        for (const QString& language : {QStringLiteral("de-DE"), QStringLiteral("pt-PT")}) {
            const QString text = TextOf(key, language);
            EXPECT_EQ(text.front().isSpace(), english.front().isSpace()) << qPrintable(key + language);
            EXPECT_EQ(text.back().isSpace(), english.back().isSpace()) << qPrintable(key + language);
        }
    }
    // Texts that callers join to other text.
    const QList<QStringList> joined{
        {"Label_JobReleaseDate", "Orderdate: ", "Bestelltermin: ", "Data do pedido: "},
        {"Label_JobRquestDate", "Deliverdate: ", "Liefertermin: ", "Data de entrega: "},
        {"Label_From", " of ", " von ", " de "},
    };
    // The rows hold key, English, German, Portuguese. That is not the order of Languages(), which
    // starts with German, so the columns are matched to the codes by hand.
    for (const QStringList& row : joined) {
        EXPECT_EQ(TextOf(row[0], "en-US"), row[1]);
        EXPECT_EQ(TextOf(row[0], "de-DE"), row[2]);
        EXPECT_EQ(TextOf(row[0], "pt-PT"), row[3]);
    }
}

// Fixes which keys have a tool tip in which language. The totals and the named exceptions support
// each other: each key with an English tool tip also has a German one, so 52 - 44 = 8 keys are
// left with a German one alone, and these are the eight keys named below.
TEST(TextTable, ToolTipsPerLanguage)
{
    int english = 0, german = 0;
    for (const QString& key : ExpectedKeys()) {
        const bool hasEnglish = !TipOf(key, "en-US").isEmpty();
        // The bool adds 1 for a key with an English tool tip and 0 for one without.
        english += hasEnglish;
        german += !TipOf(key, "de-DE").isEmpty();
        // Every English tool tip is translated.
        if (hasEnglish) {
            // The rule runs in one direction only. A tool tip may exist in German or Portuguese
            // without an English one, and the exceptions are listed by name further down.
            EXPECT_FALSE(TipOf(key, "de-DE").isEmpty()) << qPrintable(key);
            EXPECT_FALSE(TipOf(key, "pt-PT").isEmpty()) << qPrintable(key);
        }
    }
    // A new tool tip changes these totals. One written in all three languages raises both by 1;
    // one written only in German raises just the second and has to be added to the list below.
    EXPECT_EQ(english, 44);
    EXPECT_EQ(german, 52);
    // German-only tool tips, and the one Portuguese tool tip without an English one.
    for (const char* key : {"Label_UseFTPFileTransfer", "Label_JobResultTime", "Label_UseSystemProxy",
                            "Label_Order", "Label_Back", "Label_Billing", "Label_Access", "Label_AutoJob"}) {
        EXPECT_EQ(TipOf(key, "en-US"), QString()) << key;
        EXPECT_FALSE(TipOf(key, "de-DE").isEmpty()) << key;
        // Both sides are bool: the tool tip must be empty exactly when the key is not
        // Label_UseSystemProxy. For Label_Back the right side is true and an empty tool tip is
        // required; for Label_UseSystemProxy it is false, so a Portuguese tool tip has to be
        // there.
        EXPECT_EQ(TipOf(key, "pt-PT").isEmpty(), QString(key) != "Label_UseSystemProxy") << key;
    }
    for (const char* key : {"Label_JobChecked", "Label_ProductionFinish"})
        for (const QString& language : TextDictionary::Languages())
            EXPECT_EQ(TipOf(key, language), QString()) << qPrintable(key + language);
    // The detail panel shows these as help tags of its fields.
    for (const char* key : {"Label_TextName", "Label_TextInfo", "Label_TextQuantity"})
        for (const QString& language : TextDictionary::Languages())
            EXPECT_FALSE(TipOf(key, language).isEmpty()) << qPrintable(key + language);
}

// Pins a sample of texts character by character, including spelling, punctuation, blanks and line
// ends. A correction made in the data fails here until the expected text is changed with it, so
// wording cannot change unnoticed.
TEST(TextTable, GivenTextsStandAsWritten)
{
    struct Case {
        // The key and the language code already joined, as Item() expects them: "Label_Sapt-PT" is
        // Label_Sa in "pt-PT", and "Label_Newpt-PT" is Label_New in the same language. The code is
        // always the last five characters.
        const char* entryKey;
        QString text;
    };
    // The German MessageBox_Error214 shows the layout that the line test relies on: three "\r\n",
    // and a blank before the last of them. Label_RequestDeliverInfo shows the bare "\r" between
    // its first two sentences.
    const Case cases[] = {
        {"Label_Mode-DE", "Mo"},
        {"Label_Sapt-PT", "Sá"},
        {"button_Loginde-DE", "Anmelden"},
        {"Label_Deliveryde-DE", "Lieferung:"},
        {"Label_Deliverypt-PT", "Delivery:"},
        {"Label_Newpt-PT", "Trabalho"},
        {"Label_JobStatusNewen-US", "new"},
        {"Label_JobStatusFinishen-US", "log out"},
        {"message_FileExistspt-PT", "O arquivo já existe\"{filename}\": você gostaria de substituí-lo?"},
        {"message_FileToBigen-US", "\"{filename}\": Files larger then 900MB are unsupported."},
        {"message_FileToSmallen-US", "\"{filename}\": Files like 0K are unsuported."},
        {"Label_JobCreateWarningpt-PT", "You create a new Job for \"{customerName}\". Are you sure?"},
        {"Label_JobWizarden-US", "\"Job-Wizard\""},
        {"Label_ProxyPorten-US", ":"},
        {"MessageBox_Error214de-DE",
         "Error -214\r\nDer Auftrag konnte nicht erstellt werden.\r\n"
         "Bitte ueberpeufen Sie ihre Angaben (z.b. Auftragsname, InfoText, ...) \r\n"
         "und versuchen Sie es erneut."},
        {"Label_RequestDeliverInfoen-US",
         "At the end choose your favorite deliverytime.\rPlease take care that you "
         "have send all pictures to Vantorel. It is not possible to add some "
         "pictures later."},
    };
    for (const Case& c : cases) {
        const TextItem* item = ProgramTexts().Item(c.entryKey);
        // Stops before a null pointer would be used in the next line. An entry key that is joined
        // wrongly ends the test here and is named in the message.
        ASSERT_NE(item, nullptr) << c.entryKey;
        EXPECT_EQ(item->Text(), c.text) << c.entryKey;
    }
    // For these two keys the Portuguese entry repeats the English text. A translation given to
    // only one of them later would have to change this expectation too.
    EXPECT_EQ(TextOf("MessageBox_Error214", "pt-PT"), TextOf("MessageBox_Error214", "en-US"));
    EXPECT_EQ(TextOf("miSettingsReset", "pt-PT"), TextOf("miSettingsReset", "en-US"));
    EXPECT_EQ(TipOf("Label_Billing", "de-DE"), "Rechungen online verwalten");
    EXPECT_EQ(TipOf("Label_UseSystemProxy", "pt-PT"), "Utilizar Sistema de Proxy");
    EXPECT_EQ(TipOf("Label_SearchStart", "en-US"), "Starting to search");
}

// The program's own messages (beyond the texts it was given) are written with their letters:
// no "ae" for "ä", no "nao" for "não".
TEST(TextTable, OwnTextsAreWrittenWithUmlautsAndAccents)
{
    // A key added here must be spelled as in ExpectedKeys(). For an unknown key TextOf() returns
    // "<missing>", which neither pattern matches, so the misspelled name would not be noticed by
    // the loop below.
    const char* const ownKeys[] = {"MessageBox_UpdateFailed",
                                   "MessageBox_MailFailed",
                                   "MessageBox_NoServerTime",
                                   "MessageBox_JobNoServerTime",
                                   "MessageBox_ReleaseNoServerTime",
                                   "message_CanNotMoveToTrash",
                                   "message_FileNameRefused",
                                   "Label_FolderSelection",
                                   "MessageBox_ReleasePartlyTaken",
                                   "MessageBox_SellerMailNotSent",
                                   "MessageBox_OrdersNotLoaded",
                                   "MessageBox_TemplateOrderNotLoaded",
                                   "MessageBox_FolderNotRead",
                                   "MessageBox_CustomerOrdersNotLoaded",
                                   "MessageBox_ReleaseNotPutBack",
                                   "MessageBox_DeliveryNotSent",
                                   "MessageBox_PasswordNotKept",
                                   "MessageBox_DesktopNotMade",
                                   "MessageBox_ProxyPasswordNotKept",
                                   "MessageBox_CertificateNotTrusted",
                                   "MessageBox_AnswerNotRead",
                                   "MessageBox_SaveFolderNotRead",
                                   "MessageBox_SubfolderNotRead",
                                   "message_SameNameInUpload",
                                   "MessageBox_DropNotUploaded",
                                   "MessageBox_BrowserNotOpened",
                                   "MessageBox_HostNotResolved",
                                   "MessageBox_HostNotConnected",
                                   "MessageBox_HostTimedOut",
                                   "MessageBox_HostNotReached",
                                   "MessageBox_ProxyAuthenticationRequired",
                                   "MessageBox_ProxyNotReached",
                                   "MessageBox_ConnectionBroken",
                                   "MessageBox_ServiceFault",
                                   "MessageBox_ServiceErrorPage",
                                   "MessageBox_UpdateCheckNotStarted",
                                   "MessageBox_NotLoggedIn",
                                   "MessageBox_CustomersNotLoaded",
                                   "MessageBox_ChangeNotSaved",
                                   "MessageBox_NothingSent",
                                   "MessageBox_JobNotCreated",
                                   "MessageBox_JobNotReleased",
                                   "MessageBox_NotReleased",
                                   "MessageBox_NotReleasedKept",
                                   "MessageBox_ReleasePartlyNotSaved",
                                   "Label_TransferFinishing",
                                   "Label_TransferFinished",
                                   "MessageBox_UploadNotChecked",
                                   "MessageBox_UploadFolderNotMade",
                                   "MessageBox_NewFolderNotMade",
                                   "MessageBox_NewFolderNotRead",
                                   "MessageBox_ChangeKeptNotReread",
                                   "MessageBox_StageKeptNotReread",
                                   "MessageBox_NotReleasedKeptNotReread",
                                   "MessageBox_OrderNotReadAgain",
                                   "MessageBox_NotRenamed",
                                   "MessageBox_NotDeleted",
                                   "MessageBox_NewFolderUnknown",
                                   "MessageBox_RenameUnknown",
                                   "MessageBox_DeleteUnknown",
                                   "MessageBox_ChangeNotSavedInputKept",
                                   "MessageBox_ChangeNotTakenInputKept",
                                   "MessageBox_ReleaseUnknown",
                                   "MessageBox_NewJobReleaseUnknown",
                                   "MessageBox_OrderStillUnknown",
                                   "MessageBox_DoubtsNotRead",
                                   "MessageBox_DoubtsNotMoved",
                                   "MessageBox_DoubtsNotWritten",
                                   "MessageBox_HeldBackProgramEnds",
                                   "MessageBox_HeldBackRecordBusy",
                                   "MessageBox_HeldBackRecordNotWritable",
                                   "MessageBox_HeldBackOtherProgramSettles",
                                   "MessageBox_PlanNotReleased",
                                   "MessageBox_PlanKept",
                                   "MessageBox_PlanStageNotDone",
                                   "MessageBox_PlanNotSaved",
                                   "MessageBox_PlanMade",
                                   "MessageBox_PlanNotMade",
                                   "MessageBox_MailLeftOnItsWay",
                                   "MessageBox_PlanJob",
                                   "MessageBox_HeldBackRecordNotReadable",
                                   "MessageBox_AlreadyReleased",
                                   "MessageBox_OrderNotReadBeforeChange",
                                   "MessageBox_ReadAlreadyReleased",
                                   "MessageBox_ReadAlreadyCancelled",
                                   "MessageBox_ReadAlreadyFinished",
                                   "MessageBox_ReadAlreadyProofed",
                                   "MessageBox_DoneOwedSentNow",
                                   "MessageBox_ChangedElsewhere",
                                   "MessageBox_MovedOnReleased",
                                   "MessageBox_MovedOnCancelled",
                                   "MessageBox_MovedOnFinished",
                                   "MessageBox_MovedOnChanged",
                                   "MessageBox_WhyProgramEnds",
                                   "MessageBox_WhyRecordBusy",
                                   "MessageBox_WhyRecordNotWritable",
                                   "MessageBox_WhyRecordNotReadable",
                                   "MessageBox_WhyOtherProgramSettles",
                                   "MessageBox_StoppedAfterSent",
                                   "MessageBox_MailKeptForNextRead",
                                   "MessageBox_NewJobUploadBrokenOff",
                                   "MessageBox_NewJobUploadBrokenOffUncounted",
                                   "MessageBox_NewJobImagesArrived",
                                   "MessageBox_PasswordNotKeptKeyringAsks",
                                   "MessageBox_PasswordMayBeKeptLater",
                                   "MessageBox_StoppedAfterSentForGood",
                                   "MessageBox_StoppedAfterSentPartlyForGood",
                                   "RecordCause_HeldByAnother",
                                   "RecordCause_DiskFull",
                                   "RecordCause_ReadOnly",
                                   "RecordCause_FolderReadOnly",
                                   "RecordCause_DiskNotWritten",
                                   "RecordCause_NotWritten",
                                   "RecordCause_NotAFile",
                                   "RecordCause_NotReadable",
                                   "RecordCause_NoThread",
                                   "RecordCause_JournalReadOnly",
                                   "MessageBox_OwedUnknown",
                                   "MessageBox_NotWhileOwedOpen",
                                   "MessageBox_MailUnknown",
                                   "MessageBox_SellerMailUnknown",
                                   "MessageBox_DeliveryUnknown",
                                   "MessageBox_DownloadNotChecked",
                                   "MessageBox_JobFolderNotChecked",
                                   "MessageBox_NewJobUploadNotChecked",
                                   "MessageBox_NewJobUploadFolderNotMade",
                                   "MessageBox_NewJobNothingUploaded",
                                   "MessageBox_NewJobWithoutFileStore",
                                   "MessageBox_NewJobUploadCanceled",
                                   "MessageBox_JobMayBeCreated",
                                   "MessageBox_JobMayBeCreatedNotListed",
                                   "MessageBox_JobCreatedAllTheSame",
                                   "MessageBox_VersionNotChecked",
                                   "MessageBox_MinVersionNotChecked"};
    // These are parts of words and are found anywhere in the text: "Aend" finds "Aenderung", and
    // "oesch" finds both "loeschen" and "geloescht". A plain "ue" or "ae" would be too wide, since
    // correct German words such as "neue" contain these letters too. Matching respects letter
    // case, which is why some parts stand there in both forms.
    const QRegularExpression germanStandIns(
        QStringLiteral("aend|Aend|aeuf|oesch|uebe|Uebe|fuer|zurueck|kuerz"));
    // Here whole words are matched, with \b on both sides, so the letters inside a longer word do
    // not count. The correct "não" does not match "nao", as "ã" and "a" are different characters.
    // The last alternative is a phrase, because "pode" is a correct word on its own and only the
    // past form "pôde" is wanted in that wording.
    const QRegularExpression portugueseStandIns(QStringLiteral(
        "\\b(nao|servico|alteracao|possivel|informacao|selecao|ligacao|sessao|pode ser enviado)\\b"));
    for (const char* key : ownKeys) {
        // The text is printed along with the key, so the word that matched can be found without
        // opening the data.
        EXPECT_FALSE(TextOf(key, "de-DE").contains(germanStandIns))
            << key << " " << qPrintable(TextOf(key, "de-DE"));
        EXPECT_FALSE(TextOf(key, "pt-PT").contains(portugueseStandIns))
            << key << " " << qPrintable(TextOf(key, "pt-PT"));
    }
    EXPECT_TRUE(TextOf("MessageBox_UpdateFailed", "de-DE").startsWith("Der Dienst hat die Änderung"));
    EXPECT_TRUE(TextOf("MessageBox_MailFailed", "pt-PT").endsWith("não pôde ser enviado."));
}

// The comparison is exact, so colons, dots, brackets and capital letters belong to the expected
// text. Where the Portuguese column repeats the English word, that is what the table holds now,
// and a new translation has to be entered here as well.
TEST(TextTable, CaptionsAndStatusWordsInAllThreeLanguages)
{
    // Texts that windows and order status words show as they stand, per language.
    struct Case {
        const char* key;
        // The order is German, English, Portuguese, as in Languages() but unlike the rows in the
        // test on blanks, where English comes first. All three are plain strings, so the compiler
        // would not notice two swapped columns.
        QString german, english, portuguese;
    };
    // QString reads these literals as UTF-8, so this file has to stay in that encoding; otherwise
    // "Prüfung", "März" and "Correç/cor:" would no longer equal the texts from the table.
    const Case cases[] = {
        {"Label_Waitingfortransfer", "warten...", "waiting...", "waiting..."},
        {"label_transfer", "Vorbereitung", "preparation", "preparation"},
        {"Label_Delivery", "Lieferung:", "Delivery:", "Delivery:"},
        {"label_WaitingProductionstart", "Start Bearbeitung", "start editing", "start editing"},
        {"label_Production", "Bearbeitung", "editing", "editing"},
        {"label_Check", "Prüfung", "check", "check"},
        {"textbox_UserName", "Name", "Name", "Name"},
        {"textbox_Password", "Password", "Password", "Password"},
        {"Label_OrderQuantity", "Anzahl", "Amount", "Quantidade"},
        {"Label_Open", "Öffnen", "Open", "Open"},
        {"Label_Delete", "Löschen", "Delete", "Apagar"},
        {"Label_Billing", "Rechnung", "Billing", "Billing"},
        {"Label_Access", "Zugang", "Access", "Access"},
        {"Label_Suche", "Suchen", "search", "search"},
        {"Label_Appointed", "Bestellt:", "Appointed:", "Appointed:"},
        {"Label_TextQuantity", "Anzahl:", "Amount:", "Quantid.:"},
        {"Label_TextClipping", "Freistellen:", "Clipping:", "Recorte:"},
        {"Label_TextMasking", "Maskieren:", "Masking:", "Disfarce:"},
        {"Label_TextColorCorrection", "Farbkorr.:", "ColCorr.:", "Correç/cor:"},
        {"Label_TextComposing", "Retusche:", "Retouching:", "Retoque:"},
        {"Label_TextAlphaMask", "Alphamasken:", "Alphamask:", "Alphamask:"},
        {"Label_TextVectorizing", "Vektorisieren:", "Vectorizing:", "Vectorizing:"},
        {"Label_Finish", "Fertig", "Finished", "Pronto"},
        {"Label_Canceled", "Abgebrochen", "Canceled", "Canceled"},
        {"Label_ReleaseOrder", "Bestellen", "Order", "Pedido"},
        {"Titel_Calendar", "Liefertermin", "Delivery Date", "Delivery Date"},
        {"Label_Heute", "[heute]", "[today]", "[hoje]"},
        {"Label_Maerz", "März", "March", "Março"},
    };
    for (const Case& c : cases) {
        // EXPECT lets the loop go on after a difference, so one run reports all captions that do
        // not match. The message gives the key, and the failing line tells the language.
        EXPECT_EQ(TextOf(c.key, "de-DE"), c.german) << c.key;
        EXPECT_EQ(TextOf(c.key, "en-US"), c.english) << c.key;
        EXPECT_EQ(TextOf(c.key, "pt-PT"), c.portuguese) << c.key;
    }
}
