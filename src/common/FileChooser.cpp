#include "common/FileChooser.h"

namespace {

class CancellingFileChooser final : public FileChooser {
  public:
    QStringList ChooseFiles(const Options&) override { return {}; }
    QString ChooseFolder(const Options&) override { return {}; }
};

FileChooser* gInstalled = nullptr;

} // namespace

FileChooser& FileChooser::Instance()
{
    static CancellingFileChooser fallback;
    return gInstalled ? *gInstalled : fallback;
}

void FileChooser::SetInstance(FileChooser* chooser)
{
    gInstalled = chooser;
}
