#pragma once

#include "common/MessageDialog.h"

#include <QList>

// Records every message and answers from a queue (default: defaultButton).
// Installs itself for its lifetime.
class FakeMessageDialog final : public MessageDialog {
public:
    FakeMessageDialog() { SetInstance(this); }
    ~FakeMessageDialog() override { SetInstance(nullptr); }

    int Show(const MessageBoxSpec& spec) override
    {
        shown.append(spec);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return spec.defaultButton;
    }

    QList<MessageBoxSpec> shown;
    QList<int> answers;
};
