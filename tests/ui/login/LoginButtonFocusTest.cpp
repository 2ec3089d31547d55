#include "ui/login/FormLogin.h"

#include "support/FocusKeys.h"
#include "support/LocalClientFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LoginButtonFocus : public LocalClientFixture {
  protected:
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FormLogin"))
                delete w;
        LocalClientFixture::TearDown();
    }
};

// The Login button is the default button, whose frame looks the same with and without the
// focus: a user tabbing through the window still sees when the focus is on it.
TEST_F(LoginButtonFocus, TheLoginButtonShowsTheFocus)
{
    FormLogin* w = FormLogin::Instance();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << "the login window never became active";
    w->textbox_UserName()->setFocus();
    ASSERT_TRUE(w->button_login()->isDefault());
    EXPECT_TRUE(vt::test::ShowsTheFocus(w->button_login()));
}

} // namespace
