#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

// The client's one menu definition: a File and an Edit menu whose items are found by
// name. Each window that shows the bar gets its own QMenuBar holding these same menus,
// so a caption or enabled state changed here shows in every window at once.
class MenuBar1 : public QObject {
    Q_OBJECT

  public:
    // What the application's own items do: chosen gets the item's name (MenuAbout,
    // miCheckForUpdates, miSettingsProxySettings, miSettingsReset), quit the Exit item,
    // aboutToShow runs before a menu opens. The application object installs them at
    // start-up; an item without one does nothing.
    struct Actions {
        std::function<void(const QString& itemName)> chosen;
        std::function<void()> quit;
        std::function<void()> aboutToShow;
    };
    static void SetActions(Actions actions);

    // The shared definition, built on the first call and kept until the process ends.
    static MenuBar1* Instance();

    // The bar's menus in order (FileMenu, EditMenu).
    const QList<QMenu*>& Menus() const { return mMenus; }
    // A menu of the bar by name; nullptr when there is none.
    QMenu* Menu(const QString& name) const;
    // An entry by its path of names from the bar: {"FileMenu"} is the File menu's own
    // action (its title), {"FileMenu", "miSettings", "miSettingsReset"} an item of the
    // settings sub-menu. Direct children only at every step; nullptr when not found.
    QAction* Find(const QStringList& path) const;

    // A new bar for one window, showing the shared menus. The caller owns it.
    QMenuBar* CreateMenuBar(QWidget* parent = nullptr) const;
    // Gives the window its own bar.
    void Install(QMainWindow* window) const;

    // Whether an item may be enabled now: the items that start a service call or reset the
    // store (Check for updates, Proxy, Reset) stay disabled while a call runs.
    static bool MayEnable(const QString& itemName);

    // Edit items act on the focused text field.
    static void EditCut();
    static void EditCopy();
    static void EditPaste();
    static void EditClear();
    static void EditSelectAll();
    // Enables each Edit item only when it can act on the focused field.
    static void UpdateEditItems();

  private:
    MenuBar1();
    void ServiceCallsChanged(bool running);
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption, int role,
                     const QString& shortcut = {});

    QList<QMenu*> mMenus;
};
