#pragma once

#include "platform/BrowserOpener.h"

#include <QList>
#include <QUrl>

// Records the addresses instead of opening a browser. Installs itself for its lifetime.
class FakeBrowserOpener final : public BrowserOpener {
  public:
    FakeBrowserOpener() { SetInstance(this); }
    ~FakeBrowserOpener() override { SetInstance(nullptr); }

    bool Open(const QUrl& url) override
    {
        opened.append(url);
        return answer;
    }

    QList<QUrl> opened;
    bool answer = true;
};
