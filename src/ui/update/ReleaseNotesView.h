#pragma once

#include <QTextBrowser>

#include <memory>

class UpdateTransfer;

// The release notes of an offered version: the page is fetched over verified https with a
// size cap on the update engine's transfers and shown as rich text. Nothing runs in it and
// nothing more is loaded for it (no images, style sheets or frames from anywhere); a link
// opens in the browser, and only when it is https.
class ReleaseNotesView : public QTextBrowser {
    Q_OBJECT

  public:
    explicit ReleaseNotesView(QWidget* parent = nullptr);
    ~ReleaseNotesView() override;

    // Fetches and shows the page; an address that is not https shows nothing.
    void Load(const QString& url);
    // The address last asked for.
    QString Address() const { return mAddress; }

    QVariant loadResource(int type, const QUrl& name) override;

  private:
    void Show(const QByteArray& page, const QByteArray& contentType);

    QString mAddress;
    std::shared_ptr<UpdateTransfer> mTransfer;
};
