#pragma once

#include "common/MessageDialog.h"

#include <QList>

// Records every message and answers from a queue (default: defaultButton).
// Installs itself for its lifetime.
class FakeMessageDialog final : public MessageDialog {
public:
    FakeMessageDialog() { SetInstance(this); }
    ~FakeMessageDialog() override { SetInstance(nullptr); }

    int Show(const MessageBoxRequest& request) override
    {
        shown.append(request);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return request.defaultButton;
    }

    QList<MessageBoxRequest> shown;
    QList<int> answers;
};
