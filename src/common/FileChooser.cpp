/*
 * Supplies the fallback chooser, one shared static object that answers both dialogs at once with
 * an empty result.
 */
#include "common/FileChooser.h"

namespace {

class CancellingFileChooser final : public FileChooser {
  public:
    QStringList ChooseFiles(const Options&) override { return {}; }
    QString ChooseFolder(const Options&) override { return {}; }
};

} // namespace

FileChooser& FileChooser::Default()
{
    static CancellingFileChooser fallback;
    return fallback;
}
