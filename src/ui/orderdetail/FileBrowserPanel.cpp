#include "ui/orderdetail/FileBrowserPanel.h"

#include "common/AppFlags.h"
#include "orders/Order.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QLabel>
#include <QVBoxLayout>

FileBrowserPanel::FileBrowserPanel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    m_stFolder = new QLabel(this);
    m_stFolder->setObjectName(QStringLiteral("stFolder"));
    m_stFolder->setTextFormat(Qt::PlainText);
    layout->addWidget(m_stFolder);
    layout->addStretch(1);
}

void FileBrowserPanel::INIT(OrderDetailPanel* parentPanel)
{
    mParentPanel = parentPanel;
    mRootFolder.clear();
    AppFlags::DisableAction() = false;
    const qint64 state = parentPanel ? parentPanel->OrderStatus() : 0;
    mUploadMode = state == 4 || state == 1;
    m_stFolder->clear();
}

void FileBrowserPanel::RootLoad()
{
    if (!mParentPanel || !mParentPanel->Order())
        return;
    const OrderPtr order = mParentPanel->Order();
    const QString word = order->Status();
    if (word.compare(QLatin1String("NEW"), Qt::CaseInsensitive) == 0)
        mRootFolder = order->SubfolderNew();
    else if (word.compare(QLatin1String("PARTIAL"), Qt::CaseInsensitive) == 0 ||
             word.compare(QLatin1String("READY"), Qt::CaseInsensitive) == 0 ||
             word.compare(QLatin1String("PROOFED"), Qt::CaseInsensitive) == 0)
        mRootFolder = order->SubfolderReady();
    const qint64 state = mParentPanel->OrderStatus();
    if (state == 1 || state == 4 || state == 6 || state == 8) {
        ++mRootLoads;
        m_stFolder->setText(mRootFolder);
    }
}

void FileBrowserPanel::GetCountFiles(const QString& path, qint64& count)
{
    // The stand-in lists no folder: the count stays as it is.
    Q_UNUSED(path);
    Q_UNUSED(count);
}

QString FileBrowserPanel::NewFilesList(const QString& path)
{
    Q_UNUSED(path);
    return {};
}
