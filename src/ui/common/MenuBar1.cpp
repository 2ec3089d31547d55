/*
 * Builds one set of File and Edit menus and shows it in each menu bar it creates, so a change to
 * an action appears in all of them. The application's items run the handlers installed through
 * SetActions, while the edit items act on the text field that has the keyboard focus. Items that
 * start service calls are disabled while a call runs, through a signal from ServiceCalls. The
 * state of the edit items is worked out anew as the Edit menu opens.
 */
#include "ui/common/MenuBar1.h"

#include "common/ServiceCalls.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <utility>

namespace {

// The text field that has the keyboard focus, in one of the forms the program uses.
struct FocusedField {
    // At most one of the three pointers is set, since none of these classes derives from another.
    // All are null when no text field has the focus.
    QLineEdit* line = nullptr;
    QTextEdit* text = nullptr;
    QPlainTextEdit* plain = nullptr;

    static FocusedField Current()
    {
        FocusedField f;
        QWidget* w = QApplication::focusWidget();
        // An editable combo box holds the focus for its line edit, so the field is taken from
        // there. One that is not editable has no line edit, and the null pointer passes through
        // the casts below.
        if (auto* combo = qobject_cast<QComboBox*>(w))
            w = combo->lineEdit();
        f.line = qobject_cast<QLineEdit*>(w);
        f.text = qobject_cast<QTextEdit*>(w);
        f.plain = qobject_cast<QPlainTextEdit*>(w);
        return f;
    }
    bool Exists() const { return line || text || plain; }
    bool ReadOnly() const
    {
        // No field counts as read-only, so the editing commands stop without a separate check.
        return line ? line->isReadOnly() : text ? text->isReadOnly() : plain ? plain->isReadOnly() : true;
    }
    bool HasSelection() const
    {
        if (line)
            return line->hasSelectedText();
        if (text)
            return text->textCursor().hasSelection();
        if (plain)
            return plain->textCursor().hasSelection();
        return false;
    }
    bool HasText() const
    {
        if (line)
            return !line->text().isEmpty();
        if (text)
            return !text->document()->isEmpty();
        if (plain)
            return !plain->document()->isEmpty();
        return false;
    }
    // A password field never gives its text away.
    bool MayCopy() const { return HasSelection() && (!line || line->echoMode() == QLineEdit::Normal); }
    // Calls fn with the focused field, whichever form it has.
    template <class Fn> void Apply(Fn fn) const
    {
        // A generic lambda passed as fn is compiled for all three classes, so it may call only
        // members that each of them has.
        if (line)
            fn(line);
        else if (text)
            fn(text);
        else if (plain)
            fn(plain);
    }
};

MenuBar1::Actions& InstalledActions()
{
    // Created at first use and read again at each choice, so handlers may be installed before or
    // after the menus are built.
    static MenuBar1::Actions actions;
    return actions;
}

void Chosen(const QString& name)
{
    // Without an installed handler the choice does nothing.
    if (const auto& chosen = InstalledActions().chosen)
        chosen(name);
}

void AboutToShow()
{
    if (const auto& aboutToShow = InstalledActions().aboutToShow)
        aboutToShow();
}

// Items that start a service call or reset the store: a second call under a running one, or
// a reset while a call still writes, is never what the user meant.
const QStringList kCallItems{QStringLiteral("miCheckForUpdates"), QStringLiteral("miSettingsProxySettings"),
                             QStringLiteral("miSettingsReset")};

QAction* ChildAction(const QList<QAction*>& actions, const QString& name)
{
    // Compares object names, not captions, so the captions can change freely. The first match
    // wins.
    for (QAction* a : actions) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

} // namespace

void MenuBar1::SetActions(Actions actions)
{
    // Replaces the whole set: a handler left empty in the new one is gone, not kept from the old.
    InstalledActions() = std::move(actions);
}

MenuBar1* MenuBar1::Instance()
{
    // A plain pointer, so the menus are not destroyed with the static objects at exit. The first
    // call needs a running QApplication, because it creates widgets.
    static MenuBar1* instance = new MenuBar1;
    return instance;
}

QAction* MenuBar1::AddItem(QMenu* menu, const QString& name, const QString& caption, int role,
                           const QString& shortcut)
{
    // The caption "-" makes a separator, for which the shortcut is ignored. It still gets its name
    // and role below, so Find can reach it like other items.
    QAction* action = nullptr;
    if (caption == QLatin1String("-")) {
        action = menu->addSeparator();
    } else {
        action = menu->addAction(caption);
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut));
    }
    action->setObjectName(name);
    // On macOS the role decides whether Qt moves the item into the application menu.
    action->setMenuRole(QAction::MenuRole(role));
    return action;
}

MenuBar1::MenuBar1()
{
    setObjectName(QStringLiteral("MenuBar1"));

    auto* file = new QMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->menuAction()->setObjectName(QStringLiteral("FileMenu"));
    AddItem(file, QStringLiteral("MenuAbout"), QStringLiteral("Über Vantorel"), QAction::AboutRole);
    AddItem(file, QStringLiteral("UntitledSeparator"), QStringLiteral("-"), QAction::ApplicationSpecificRole);
    AddItem(file, QStringLiteral("miCheckForUpdates"), QStringLiteral("CheckForUpdates"),
            QAction::ApplicationSpecificRole);
    auto* settings = new QMenu(QStringLiteral("Settings"), file);
    settings->setObjectName(QStringLiteral("miSettings"));
    // Find compares the names of actions, so a submenu needs its name on its action as well as on
    // the QMenu.
    settings->menuAction()->setObjectName(QStringLiteral("miSettings"));
    settings->menuAction()->setMenuRole(QAction::ApplicationSpecificRole);
    file->addMenu(settings);
    AddItem(settings, QStringLiteral("miSettingsProxySettings"), QStringLiteral("Proxy"), QAction::NoRole);
    AddItem(settings, QStringLiteral("miSettingsReset"), QStringLiteral("Reset"), QAction::NoRole);
    QAction* quit = AddItem(file, QStringLiteral("FileQuit"), QStringLiteral("E&xit"), QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [] {
        if (const auto& quitChosen = InstalledActions().quit)
            quitChosen();
    });

    auto* edit = new QMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    edit->menuAction()->setObjectName(QStringLiteral("EditMenu"));
    connect(AddItem(edit, QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QAction::NoRole,
                    QStringLiteral("Ctrl+X")),
            &QAction::triggered, this, &MenuBar1::EditCut);
    connect(AddItem(edit, QStringLiteral("EditCopy"), QStringLiteral("&Copy"), QAction::NoRole,
                    QStringLiteral("Ctrl+C")),
            &QAction::triggered, this, &MenuBar1::EditCopy);
    connect(AddItem(edit, QStringLiteral("EditPaste"), QStringLiteral("&Paste"), QAction::NoRole,
                    QStringLiteral("Ctrl+V")),
            &QAction::triggered, this, &MenuBar1::EditPaste);
    connect(AddItem(edit, QStringLiteral("EditClear"), QStringLiteral("&Delete"), QAction::NoRole),
            &QAction::triggered, this, &MenuBar1::EditClear);
    AddItem(edit, QStringLiteral("UntitledMenu0"), QStringLiteral("-"), QAction::NoRole);
    connect(AddItem(edit, QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"), QAction::NoRole,
                    QStringLiteral("Ctrl+A")),
            &QAction::triggered, this, &MenuBar1::EditSelectAll);

    // The application's own items go to the handlers bound to their names.
    for (const QString& name : {QStringLiteral("MenuAbout"), QStringLiteral("miCheckForUpdates")}) {
        // The names must match those given to AddItem above: for an unknown one ChildAction
        // returns null and no connection is made.
        connect(ChildAction(file->actions(), name), &QAction::triggered, this, [name] { Chosen(name); });
    }
    for (const QString& name :
         {QStringLiteral("miSettingsProxySettings"), QStringLiteral("miSettingsReset")}) {
        connect(ChildAction(settings->actions(), name), &QAction::triggered, this, [name] { Chosen(name); });
    }

    connect(file, &QMenu::aboutToShow, this, &AboutToShow);
    // A submenu sends its own aboutToShow, so it is connected separately from the File menu.
    connect(settings, &QMenu::aboutToShow, this, &AboutToShow);
    connect(edit, &QMenu::aboutToShow, this, [] {
        // The installed handler runs first, so the states set after it are the ones the user sees.
        AboutToShow();
        UpdateEditItems();
    });

    // Must be filled before ServiceCallsChanged runs below, because Find searches this list and
    // would otherwise find no item to disable.
    mMenus = {file, edit};

    connect(ServiceCalls::Instance(), &ServiceCalls::RunningChanged, this, &MenuBar1::ServiceCallsChanged);
    // The signal reports later changes only; this call covers a service call already running while
    // the menus are built.
    ServiceCallsChanged(ServiceCalls::Any());
}

bool MenuBar1::MayEnable(const QString& itemName)
{
    // False only for an item of kCallItems while a call runs; another name gives true, even one
    // that no menu has. Code that enables items itself can ask here, so as not to undo
    // ServiceCallsChanged.
    return !(kCallItems.contains(itemName) && ServiceCalls::Any());
}

void MenuBar1::ServiceCallsChanged(bool running)
{
    // The same three items as in kCallItems, here as paths for Find. A further item of this kind
    // has to be added in both places.
    const QList<QStringList> paths{
        {QStringLiteral("FileMenu"), QStringLiteral("miCheckForUpdates")},
        {QStringLiteral("FileMenu"), QStringLiteral("miSettings"), QStringLiteral("miSettingsProxySettings")},
        {QStringLiteral("FileMenu"), QStringLiteral("miSettings"), QStringLiteral("miSettingsReset")}};
    for (const QStringList& path : paths)
        if (QAction* item = Find(path))
            item->setEnabled(!running);
}

QMenu* MenuBar1::Menu(const QString& name) const
{
    for (QMenu* m : mMenus) {
        if (m->objectName() == name)
            return m;
    }
    return nullptr;
}

QAction* MenuBar1::Find(const QStringList& path) const
{
    if (path.isEmpty())
        return nullptr;
    QMenu* menu = Menu(path.first());
    if (!menu)
        return nullptr;
    // A path of one name gives the menu's own action. For FileMenu, miSettings, miSettingsReset
    // the loop finds miSettings in the File menu, goes on to its submenu and finds miSettingsReset
    // there.
    QAction* found = menu->menuAction();
    for (qsizetype i = 1; i < path.size(); ++i) {
        // The name before this one was an item without a submenu, so the path leads no further.
        if (!menu)
            return nullptr;
        found = ChildAction(menu->actions(), path.at(i));
        if (!found)
            return nullptr;
        menu = found->menu();
    }
    return found;
}

QMenuBar* MenuBar1::CreateMenuBar(QWidget* parent) const
{
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("MenuBar1"));
    // The bar does not take ownership of the menus, so they survive when a window and its bar are
    // deleted.
    for (QMenu* m : mMenus)
        bar->addMenu(m);
    return bar;
}

void MenuBar1::Install(QMainWindow* window) const
{
    // The window takes ownership of the new bar and deletes the one it had.
    window->setMenuBar(CreateMenuBar(window));
}

void MenuBar1::EditCut()
{
    const FocusedField f = FocusedField::Current();
    // Cutting both changes the field and puts its text on the clipboard, so a read-only field and
    // a password field are each refused.
    if (f.ReadOnly() || !f.MayCopy())
        return;
    f.Apply([](auto* field) { field->cut(); });
}

void MenuBar1::EditCopy()
{
    const FocusedField f = FocusedField::Current();
    // Read-only fields are allowed here, as copying changes nothing.
    if (!f.MayCopy())
        return;
    f.Apply([](auto* field) { field->copy(); });
}

void MenuBar1::EditPaste()
{
    const FocusedField f = FocusedField::Current();
    if (f.ReadOnly())
        return;
    f.Apply([](auto* field) { field->paste(); });
}

void MenuBar1::EditClear()
{
    const FocusedField f = FocusedField::Current();
    // MayCopy is not asked, because nothing reaches the clipboard: a selection in a password field
    // can be deleted.
    if (f.ReadOnly() || !f.HasSelection())
        return;
    // Apply does not fit here: QLineEdit has del(), while the two editors delete through a cursor.
    // textCursor() returns a copy, but removing text through it changes the document itself.
    if (f.line)
        f.line->del();
    else if (f.text)
        f.text->textCursor().removeSelectedText();
    else if (f.plain)
        f.plain->textCursor().removeSelectedText();
}

void MenuBar1::EditSelectAll()
{
    const FocusedField f = FocusedField::Current();
    f.Apply([](auto* field) { field->selectAll(); });
}

void MenuBar1::UpdateEditItems()
{
    // Must not be called from the constructor, where Instance() would enter its own unfinished
    // initialisation again.
    const MenuBar1* bar = Instance();
    const FocusedField f = FocusedField::Current();
    // A read-only field with a selection thus offers Copy and Select All but not Cut, Paste or
    // Delete. A writable password field with a selection offers Delete and Select All but neither
    // Cut nor Copy.
    const bool editable = f.Exists() && !f.ReadOnly();
    const bool hasClipboardText = QApplication::clipboard() && !QApplication::clipboard()->text().isEmpty();
    auto set = [bar](const char* name, bool enabled) {
        if (QAction* a = bar->Find({QStringLiteral("EditMenu"), QString::fromLatin1(name)}))
            a->setEnabled(enabled);
    };
    set("EditCut", editable && f.MayCopy());
    set("EditCopy", f.MayCopy());
    set("EditPaste", editable && hasClipboardText);
    set("EditClear", editable && f.HasSelection());
    set("EditSelectAll", f.HasText());
}
