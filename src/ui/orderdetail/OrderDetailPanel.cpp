#include "ui/orderdetail/OrderDetailPanel.h"

#include "orders/Order.h"
#include "ui/common/FormSupport.h"

#include <QLabel>
#include <QPushButton>

OrderDetailPanel::OrderDetailPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OrderDetailPanel1"));
    m_stTitle = new QLabel(this);
    m_stTitle->setObjectName(QStringLiteral("stTitle"));
    m_stTitle->setGeometry(11, 8, 560, 22);
    m_stTitle->setFont(FormSupport::SystemFont(12, true));
    m_stTitle->setTextFormat(Qt::PlainText);

    m_pbBack = new QPushButton(this);
    m_pbBack->setObjectName(QStringLiteral("pbBack"));
    m_pbBack->setGeometry(11, 40, 80, 22);
    m_pbBack->setFont(FormSupport::SystemFont(10));
    m_pbBack->setAutoDefault(false);
    m_pbBack->setText(FormSupport::DisplayText(QStringLiteral("Label_Back")));
    connect(m_pbBack, &QPushButton::clicked, this, [this] { emit ShowJobList(mOrder); });
}

void OrderDetailPanel::INIT(const OrderPtr& order, QWidget* parentWindow)
{
    mOrder = order;
    mParentWindow = parentWindow;
    m_stTitle->setText(order ? order->Number()->Text() + QStringLiteral(" - ") + order->Name()->Text()
                             : QString());
}
