#pragma once

#include "common/MessageDialog.h"

#include <QList>
#include <functional>

// Records every message and answers from a queue (default: defaultButton).
// Installs itself for its lifetime.
class FakeMessageDialog final : public MessageDialog {
public:
    FakeMessageDialog() { SetInstance(this); }
    ~FakeMessageDialog() override { SetInstance(nullptr); }

    int Show(const MessageBoxRequest& request) override
    {
        shown.append(request);
        if (onShow)
            onShow(request);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return request.defaultButton;
    }

    QList<MessageBoxRequest> shown;
    QList<int> answers;
    // Runs while the message is up, as a user would look at the window behind it.
    std::function<void(const MessageBoxRequest&)> onShow;
};
