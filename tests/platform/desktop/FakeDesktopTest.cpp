// Desktop families without a display: the fakes higher folders test against, and the pure
// tables and parsers of the X11 implementations.
#include "platform/ApplicationAliases.h"
#include "platform/Platform.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeKeychain.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWindowServer.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/x11/AtspiRoles.h"
#include "platform/x11/DesktopEntries.h"
#include "platform/x11/XdgAutostartLoginItem.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

// --- Role table and key bindings ---

TEST(AtspiRoles, MapsRolesAndStatesToTheInterfaceRoles)
{
    struct Case {
        AtspiRoles::Facts facts;
        const char* role;
        const char* subrole;
    };
    const Case cases[] = {
        {{ATSPI_ROLE_TEXT, ATSPI_ROLE_SCROLL_PANE, true, false, true}, "AXTextArea", ""},
        {{ATSPI_ROLE_TEXT, -1, false, true, true}, "AXTextField", ""},
        {{ATSPI_ROLE_ENTRY}, "AXTextField", ""},
        {{ATSPI_ROLE_PASSWORD_TEXT}, "AXTextField", "AXSecureTextField"},
        {{ATSPI_ROLE_MENU, ATSPI_ROLE_MENU_BAR}, "AXMenuBarItem", ""},
        {{ATSPI_ROLE_MENU, ATSPI_ROLE_MENU}, "AXMenuItem", ""},
        {{ATSPI_ROLE_MENU, ATSPI_ROLE_FRAME}, "AXMenu", ""},
        {{ATSPI_ROLE_MENU, ATSPI_ROLE_MENU_ITEM}, "AXMenu", ""},
        {{ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_MENU_BAR}, "AXMenuBarItem", ""},
        {{ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_MENU}, "AXMenuItem", ""},
        {{ATSPI_ROLE_SEPARATOR, ATSPI_ROLE_MENU}, "AXMenuItem", ""},
        {{ATSPI_ROLE_SEPARATOR, ATSPI_ROLE_PANEL}, "AXSplitter", ""},
        {{ATSPI_ROLE_COMBO_BOX, -1, false, false, false, true}, "AXComboBox", ""},
        {{ATSPI_ROLE_COMBO_BOX}, "AXPopUpButton", ""},
        {{ATSPI_ROLE_FRAME}, "AXWindow", "AXStandardWindow"},
        {{ATSPI_ROLE_DIALOG}, "AXWindow", "AXDialog"},
        {{ATSPI_ROLE_TOGGLE_BUTTON}, "AXCheckBox", "AXToggle"},
        {{ATSPI_ROLE_DOCUMENT_WEB}, "AXWebArea", ""},
        {{ATSPI_ROLE_PARAGRAPH, -1, false, false, true}, "AXTextArea", ""},
        {{ATSPI_ROLE_PARAGRAPH}, "AXGroup", ""},
        {{ATSPI_ROLE_PANEL}, "AXGroup", ""},
        {{ATSPI_ROLE_LABEL}, "AXStaticText", ""},
        {{ATSPI_ROLE_INVALID}, "AXUnknown", ""},
    };
    for (const auto& c : cases) {
        const auto mapped = AtspiRoles::map(c.facts);
        EXPECT_EQ(mapped.role, QLatin1String(c.role)) << "role " << c.facts.role;
        EXPECT_EQ(mapped.subrole, QLatin1String(c.subrole)) << "role " << c.facts.role;
    }
    EXPECT_TRUE(AtspiRoles::isSecure(ATSPI_ROLE_PASSWORD_TEXT));
    EXPECT_FALSE(AtspiRoles::isSecure(ATSPI_ROLE_TEXT));
}

TEST(AtspiRoles, KeyBindingsBecomeCommandCharacterAndModifiers)
{
    struct Case {
        const char* binding;
        const char* character;  // nullptr: no shortcut
        qint64 modifiers;
    };
    const Case cases[] = {
        {"c;<Alt>e:c;<Control>c", "C", 0},
        {"<Primary><Shift>z", "Z", AXMenuItemModifier::shift},
        {"<Alt>x", "X", AXMenuItemModifier::option | AXMenuItemModifier::noCommand},
        {"<Super>k", "K", AXMenuItemModifier::control | AXMenuItemModifier::noCommand},
        {"<Ctrl><Alt>v", "V", AXMenuItemModifier::option},
        {"<Control>plus", "+", 0},
        {"<Control>Delete", nullptr, 0},
        {"x;<Alt>e:x;", nullptr, 0},
        {"Ctrl+C", "C", 0},
        {"Ctrl+Shift+Z", "Z", AXMenuItemModifier::shift},
        {"Ctrl++", "+", 0},
        {"Meta+K", "K", AXMenuItemModifier::control | AXMenuItemModifier::noCommand},
        {"Ctrl+C;Ctrl+Ins", "C", 0},
        {"F5", nullptr, 0},
        {"Ctrl+F5", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const auto& c : cases) {
        const auto shortcut = AtspiRoles::parseKeyBinding(QString::fromLatin1(c.binding));
        if (!c.character) {
            EXPECT_FALSE(shortcut) << c.binding;
            continue;
        }
        ASSERT_TRUE(shortcut) << c.binding;
        EXPECT_EQ(shortcut->character, QLatin1String(c.character)) << c.binding;
        EXPECT_EQ(shortcut->modifiers, c.modifiers) << c.binding;
    }
}

// --- Identity ---

TEST(ApplicationAliases, LinuxIdentitiesCarryTheBundleIdentifiersOfTheBuiltInRules)
{
    EXPECT_EQ(ApplicationAliases::bundleIdentifierFor(QStringLiteral("org.keepassxc.KeePassXC")),
              QStringLiteral("org.keepassxc.keepassxc"));
    EXPECT_EQ(ApplicationAliases::bundleIdentifierFor(QStringLiteral("KeePassXC")),
              QStringLiteral("org.keepassxc.keepassxc"));
    EXPECT_EQ(ApplicationAliases::bundleIdentifierFor(QStringLiteral("Bitwarden")),
              QStringLiteral("com.bitwarden.desktop"));
    EXPECT_EQ(ApplicationAliases::bundleIdentifierFor(QStringLiteral("org.gnome.Nautilus")),
              QStringLiteral("com.apple.finder"));
    EXPECT_EQ(ApplicationAliases::bundleIdentifierFor(QStringLiteral("Google-chrome")),
              QStringLiteral("com.google.Chrome"));
    // Screen tools whose overlay windows take the press.
    EXPECT_EQ(ApplicationAliases::bundleIdentifierFor(QStringLiteral("Xfce4-screenshooter")),
              QStringLiteral("com.apple.screenshot.launcher"));
    EXPECT_EQ(ApplicationAliases::bundleIdentifierFor(QStringLiteral("Snipaste")), QStringLiteral("com.snipaste"));
    EXPECT_FALSE(ApplicationAliases::bundleIdentifierFor(QStringLiteral("debian-xterm")));
    EXPECT_TRUE(ApplicationAliases::linuxIdentitiesFor(QStringLiteral("com.apple.finder"))
                    .contains(QStringLiteral("org.gnome.Nautilus")));
    EXPECT_TRUE(ApplicationAliases::linuxIdentitiesFor(QStringLiteral("com.example.none")).isEmpty());
}

TEST(DesktopEntries, ParsesEntriesAndExpandsFieldCodesIntoArgumentVectors)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("org.example.Editor.desktop"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# comment\n[Desktop Entry]\nType=Application\nName=Editor\nName[xx]=Other\n"
               "Exec=\"/opt/My App/editor\" --title=%c %F\nIcon=editor\nStartupWMClass=EditorWin\n"
               "[Desktop Action new]\nExec=ignored\n");
    file.close();
    auto entry = DesktopEntries::parse(path, QStringLiteral("org.example.Editor"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("Editor"));
    EXPECT_EQ(entry->startupWMClass, QStringLiteral("EditorWin"));
    const QList<QUrl> files = {QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")),
                               QUrl::fromLocalFile(QStringLiteral("/tmp/$(rm -rf).txt"))};
    auto lines = DesktopEntries::commandLines(*entry, files);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], (QStringList{QStringLiteral("/opt/My App/editor"), QStringLiteral("--title=Editor"),
                                     QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/$(rm -rf).txt")}));

    struct Case {
        const char* exec;
        int urls;
        QList<QStringList> expected;
    };
    const QUrl web(QStringLiteral("https://example.com/a?b=c"));
    const Case cases[] = {
        {"viewer %f", 2, {{"viewer", "/tmp/a b.txt"}, {"viewer", "/tmp/$(rm -rf).txt"}}},
        {"viewer %f", 0, {{"viewer"}}},
        {"browser %U", 1, {{"browser", "https://example.com/a?b=c"}}},
        {"tool --percent=100%% %i", 0, {{"tool", "--percent=100%", "--icon", "editor"}}},
        {"sh -c \"echo \\\\\"quoted\\\\\"\"", 0, {{"sh", "-c", "echo \"quoted\""}}},
    };
    for (const auto& c : cases) {
        DesktopEntries::Entry e = *entry;
        e.exec = QString::fromLatin1(c.exec);
        QList<QUrl> urls = c.exec == QByteArray("browser %U") ? QList<QUrl>{web} : files.mid(0, c.urls);
        EXPECT_EQ(DesktopEntries::commandLines(e, urls), c.expected) << c.exec;
    }

    // Not an application, or hidden: no entry.
    QFile link(dir.filePath(QStringLiteral("link.desktop")));
    ASSERT_TRUE(link.open(QIODevice::WriteOnly));
    link.write("[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.com\n");
    link.close();
    EXPECT_FALSE(DesktopEntries::parse(link.fileName(), QStringLiteral("link")));
}

TEST(DesktopEntries, FieldCodesInsideQuotedArgumentsAreRefused)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("$(touch x).txt"));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QList<QUrl> urls = {QUrl::fromLocalFile(fileName)};
    DesktopEntries::Entry entry;
    entry.id = QStringLiteral("runner");
    entry.path = dir.filePath(QStringLiteral("runner.desktop"));

    // As written in the file: the quote escaped for the Exec quoting rules (\") must not end the
    // quoted argument early and leave the field code outside it.
    for (const char* exec : {"sh -c \"echo %f\"", "sh -c \"echo %U\"", "sh -c \"echo 100%% %F\"", "sh -c \"cat %u\" %f",
                             "sh -c \"echo \\\\%f\"",
                             "sh -c \"touch \\\"%f\\\"\""}) {
        entry.exec = QString::fromLatin1(exec);
        QString error;
        const QList<QStringList> lines = DesktopEntries::commandLines(entry, urls, &error);
        // Run whatever would have been launched: the file's name must not reach a shell as code.
        for (const QStringList& line : lines) {
            QProcess process;
            process.setWorkingDirectory(dir.path());
            process.start(line.first(), line.mid(1));
            process.waitForFinished();
        }
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x")))) << exec;
        EXPECT_TRUE(lines.isEmpty()) << exec;
        EXPECT_TRUE(error.contains(QStringLiteral("field code inside a quoted argument")))
            << exec << " " << error.toStdString();
        EXPECT_TRUE(error.contains(entry.path)) << exec;
    }

    // "%%" stays allowed in quotes, and a field code outside them is one argument of its own that
    // the quoted script reads as a variable; its quotes escaped once (\") or twice (\\").
    struct Safe {
        const char* exec;
        QStringList expected;
    };
    const Safe safeForms[] = {
        {"sh -c \"echo 100%%; echo \\\\\"\\\\$1\\\\\"\" sh %f", {"sh", "-c", "echo 100%; echo \"$1\"", "sh", fileName}},
        {"sh -c \"echo 100%%; echo \\\"$0\\\"\" %f", {"sh", "-c", "echo 100%; echo \"$0\"", fileName}},
    };
    for (const Safe& safe : safeForms) {
        entry.exec = QString::fromLatin1(safe.exec);
        QString error;
        const QList<QStringList> lines = DesktopEntries::commandLines(entry, urls, &error);
        EXPECT_TRUE(error.isEmpty()) << safe.exec << " " << error.toStdString();
        ASSERT_EQ(lines, QList<QStringList>{safe.expected}) << safe.exec;
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(lines[0].first(), lines[0].mid(1));
        ASSERT_TRUE(process.waitForFinished());
        EXPECT_EQ(process.readAllStandardOutput(), ("100%\n" + fileName + "\n").toUtf8()) << safe.exec;
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x"))));
    }
}

TEST(XdgAutostartLoginItem, StateIsTheEntryOnDiskAndUnregisterMasksSystemEntries)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("system")).toUtf8());
    XdgAutostartLoginItem item(QStringLiteral("cn.corvane.quivyx"), QStringLiteral("Quivyx"),
                               QStringLiteral("/opt/Quivyx App/quivyx"));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    QString error;
    ASSERT_TRUE(item.registerItem(&error)) << error.toStdString();
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    QFile entry(item.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    entry.close();
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/Quivyx App/quivyx\"\n"))) << text.toStdString();
    auto parsed = DesktopEntries::parse(item.entryPath(), QStringLiteral("cn.corvane.quivyx"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(DesktopEntries::splitExec(parsed->exec), QStringList{QStringLiteral("/opt/Quivyx App/quivyx")});

    ASSERT_TRUE(item.unregisterItem(&error));
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_TRUE(item.unregisterItem(&error));  // nothing to remove is fine

    // An entry of the same name in the system folder starts us too: unregistering masks it.
    QDir().mkpath(dir.filePath(QStringLiteral("system/autostart")));
    QFile system(dir.filePath(QStringLiteral("system/autostart/cn.corvane.quivyx.desktop")));
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    system.write("[Desktop Entry]\nType=Application\nName=Quivyx\nExec=quivyx\n");
    system.close();
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    ASSERT_TRUE(item.unregisterItem(&error));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    ASSERT_TRUE(item.registerItem(&error));
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_DIRS");
}

// --- Fakes ---

TEST(FakeKeychain, FollowsTheKeychainMatchingRules)
{
    FakeKeychain keychain;
    KeychainItem device{QStringLiteral("svc"), QStringLiteral("acct"), QStringLiteral("group"), false};
    device.data = QByteArray("one");
    KeychainItem synced = device;
    synced.synchronizable = true;
    synced.data = QByteArray("two");
    EXPECT_TRUE(keychain.add(device).ok());
    EXPECT_TRUE(keychain.add(synced).ok());
    EXPECT_EQ(keychain.add(device).status, KeychainStatus::duplicateItem);

    KeychainQuery query{QStringLiteral("svc"), QStringLiteral("acct"), QStringLiteral("group"), false, true};
    EXPECT_EQ(keychain.findOne(query).items.value(0).data, QByteArray("one"));
    query.synchronizable = true;
    EXPECT_EQ(keychain.findOne(query).items.value(0).data, QByteArray("two"));
    query.synchronizable.reset();
    EXPECT_EQ(keychain.findAll(query).items.size(), 2);
    query.returnData = false;
    EXPECT_FALSE(keychain.findOne(query).items.value(0).data.has_value());

    query.synchronizable = false;
    EXPECT_TRUE(keychain.update(query, KeychainChanges{QByteArray("new")}).ok());
    EXPECT_EQ(keychain.items().value(0).data, QByteArray("new"));
    EXPECT_TRUE(keychain.remove(query).ok());
    EXPECT_EQ(keychain.remove(query).status, KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.items().size(), 1);

    // A failing keychain answers its own status, never "not found".
    keychain.setFailure(KeychainStatus::notAvailable);
    EXPECT_EQ(keychain.findOne(query).status, KeychainStatus::notAvailable);
    keychain.setFailure(KeychainStatus::success);
    keychain.failNext(QStringLiteral("add"), KeychainStatus::interactionNotAllowed);
    EXPECT_EQ(keychain.add(device).status, KeychainStatus::interactionNotAllowed);
    EXPECT_TRUE(keychain.add(device).ok());
    EXPECT_EQ(keychain.log().first(), QStringLiteral("add svc/acct"));
}

TEST(FakeAccessibility, ScriptsFocusedTextSelectionErrorsAndObservers)
{
    FakeAccessibility ax;
    const AXElementRef field = ax.addFocusedTextField(42, QStringLiteral("hello world"), QStringLiteral("world"));
    ax.placeElement(field, QRectF(100, 100, 300, 40));

    auto focused = ax.copyAttributeValue(ax.systemWide(), QStringLiteral("AXFocusedUIElement"));
    ASSERT_TRUE(focused.ok());
    EXPECT_EQ(*focused.value.get<AXElementRef>(), field);
    EXPECT_EQ(ax.pid(field).value, 42);
    EXPECT_EQ(*ax.copyAttributeValue(field, QStringLiteral("AXSelectedText")).value.get<QString>(),
              QStringLiteral("world"));
    EXPECT_EQ(*ax.copyAttributeValue(field, QStringLiteral("AXSelectedTextRange")).value.get<AXRange>(),
              (AXRange{6, 5}));
    EXPECT_EQ(
        *ax.copyAttributeValue(ax.application(42), QStringLiteral("AXFocusedUIElement")).value.get<AXElementRef>(),
        field);
    EXPECT_EQ(ax.elementAtPosition(ax.systemWide(), 150, 120).value, field);
    EXPECT_EQ(ax.elementAtPosition(ax.application(7), 150, 120).error, AXErrorCode::noValue);
    EXPECT_EQ(ax.copyAttributeValue(field, QStringLiteral("AXTitle")).error, AXErrorCode::attributeUnsupported);
    EXPECT_TRUE(ax.isAttributeSettable(field, QStringLiteral("AXSelectedTextRange")).value);
    EXPECT_FALSE(ax.isAttributeSettable(field, QStringLiteral("AXRole")).value);

    auto values = ax.copyMultipleAttributeValues(field, {QStringLiteral("AXRole"), QStringLiteral("AXSubrole")});
    ASSERT_EQ(values.value.size(), 2u);
    EXPECT_EQ(*values.value[0].get<QString>(), QStringLiteral("AXTextArea"));
    EXPECT_EQ(values.value[1].get<AXErrorValue>()->code, AXErrorCode::attributeUnsupported);

    EXPECT_EQ(ax.setAttributeValue(field, QStringLiteral("AXSelectedTextRange"), AXRange{0, 5}), AXErrorCode::success);
    EXPECT_EQ(ax.setAttributeValue(field, QStringLiteral("AXRole"), QStringLiteral("AXButton")),
              AXErrorCode::attributeUnsupported);
    ASSERT_EQ(ax.writes().size(), 2);
    EXPECT_EQ(*ax.writes()[0].value.get<AXRange>(), (AXRange{0, 5}));

    ax.setAttributeError(field, QStringLiteral("AXSelectedText"), AXErrorCode::cannotComplete);
    EXPECT_EQ(ax.copyAttributeValue(field, QStringLiteral("AXSelectedText")).error, AXErrorCode::cannotComplete);
    ax.setElementError(field, AXErrorCode::invalidUIElement);
    EXPECT_EQ(ax.copyAttributeValue(field, QStringLiteral("AXRole")).error, AXErrorCode::invalidUIElement);
    ax.setElementError(field, AXErrorCode::success);

    EXPECT_EQ(ax.setMessagingTimeout(field, 0.2f), AXErrorCode::success);
    EXPECT_FLOAT_EQ(ax.messagingTimeout(field), 0.2f);

    QStringList seen;
    auto observer = ax.createObserver(42, [&](auto, const AXElementRef& element, const QString& name) {
        EXPECT_EQ(element, field);
        seen << name;
    });
    ASSERT_TRUE(observer.ok());
    EXPECT_EQ(ax.addNotification(observer.value, ax.application(42), QStringLiteral("AXSelectedTextChanged")),
              AXErrorCode::success);
    EXPECT_EQ(ax.addNotification(observer.value, ax.application(42), QStringLiteral("AXSelectedTextChanged")),
              AXErrorCode::notificationAlreadyRegistered);
    ax.post(field, QStringLiteral("AXSelectedTextChanged"));
    ax.post(field, QStringLiteral("AXValueChanged"));
    ax.setObserverRunning(observer.value, false);
    ax.post(field, QStringLiteral("AXSelectedTextChanged"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("AXSelectedTextChanged")});
    EXPECT_EQ(ax.removeNotification(observer.value, field, QStringLiteral("AXValueChanged")),
              AXErrorCode::notificationNotRegistered);

    ax.setTrusted(false);
    EXPECT_FALSE(ax.isProcessTrusted());
    EXPECT_EQ(ax.copyAttributeValue(field, QStringLiteral("AXRole")).error, AXErrorCode::apiDisabled);
}

TEST(FakeAccessibility, MenuBarsInTheInterfaceShape)
{
    FakeAccessibility ax;
    using Item = FakeAccessibility::MenuItem;
    ax.setMenuBar(7, {{QStringLiteral("File"), {}, {{QStringLiteral("Quit")}}},
                      {QStringLiteral("Edit"),
                       QStringLiteral("Edit"),
                       {{QStringLiteral("Copy"), QStringLiteral("copy:"), QStringLiteral("C"), 0},
                        {QStringLiteral("Paste"), QStringLiteral("paste:"), QStringLiteral("V"), 0, false},
                        Item{QStringLiteral("Find"), {}, {}, std::nullopt, true, {{QStringLiteral("Find…")}}}}}});
    auto bar = ax.copyAttributeValue(ax.application(7), QStringLiteral("AXMenuBar"));
    ASSERT_TRUE(bar.ok());
    const AXValueList barItems =
        *ax.copyAttributeValue(*bar.value.get<AXElementRef>(), QStringLiteral("AXChildren")).value.get<AXValueList>();
    ASSERT_EQ(barItems.size(), 2u);
    const AXElementRef edit = *barItems[1].get<AXElementRef>();
    EXPECT_EQ(*ax.copyAttributeValue(edit, QStringLiteral("AXRole")).value.get<QString>(),
              QStringLiteral("AXMenuBarItem"));
    EXPECT_EQ(*ax.copyAttributeValue(edit, QStringLiteral("AXIdentifier")).value.get<QString>(),
              QStringLiteral("Edit"));
    const AXElementRef menu = *ax.copyAttributeValue(edit, QStringLiteral("AXChildren"))
                                   .value.get<AXValueList>()
                                   ->front()
                                   .get<AXElementRef>();
    EXPECT_EQ(*ax.copyAttributeValue(menu, QStringLiteral("AXRole")).value.get<QString>(), QStringLiteral("AXMenu"));
    EXPECT_EQ(ax.copyAttributeValue(menu, QStringLiteral("AXChildren")).value.get<AXValueList>()->size(), 3u);

    const AXElementRef copy = ax.menuItem(7, QStringLiteral("Edit"), QStringLiteral("Copy"));
    EXPECT_EQ(*ax.copyAttributeValue(copy, QStringLiteral("AXMenuItemCmdChar")).value.get<QString>(),
              QStringLiteral("C"));
    EXPECT_EQ(*ax.copyAttributeValue(copy, QStringLiteral("AXMenuItemCmdModifiers")).value.get<qint64>(), 0);
    EXPECT_TRUE(ax.copyAttributeValue(copy, QStringLiteral("AXChildren")).value.get<AXValueList>()->empty());
    EXPECT_FALSE(*ax.copyAttributeValue(ax.menuItem(7, QStringLiteral("Edit"), QStringLiteral("Paste")),
                                        QStringLiteral("AXEnabled"))
                      .value.get<bool>());
    EXPECT_EQ(ax.copyAttributeValue(ax.menuItem(7, QStringLiteral("File"), QStringLiteral("Quit")),
                                    QStringLiteral("AXMenuItemCmdChar"))
                  .error,
              AXErrorCode::attributeUnsupported);
    EXPECT_FALSE(ax.copyAttributeValue(ax.menuItem(7, QStringLiteral("Edit"), QStringLiteral("Find")),
                                       QStringLiteral("AXChildren"))
                     .value.get<AXValueList>()
                     ->empty());
    EXPECT_EQ(ax.performAction(copy, QStringLiteral("AXPress")), AXErrorCode::success);
    ASSERT_EQ(ax.actionsPerformed().size(), 1);
    EXPECT_EQ(ax.actionsPerformed()[0].element, copy);
}

TEST(FakeWorkspace, PostsLaunchActivationAndQuitAndRecordsRequests)
{
    FakeWorkspace workspace;
    QStringList events;
    const auto token = workspace.addObserver([&](const QString& name, const RunningApplication& application) {
        events << name.mid(11) + QLatin1Char(':') + QString::number(application.processIdentifier);
    });
    workspace.launch(
        FakeWorkspace::makeApplication(10, QStringLiteral("org.keepassxc.keepassxc"), QStringLiteral("KeePassXC")));
    workspace.launch(FakeWorkspace::makeApplication(11, QStringLiteral("debian-xterm"), QStringLiteral("XTerm")));
    workspace.setFrontmost(10);
    EXPECT_TRUE(workspace.activate(*workspace.runningApplication(11)));
    EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, 11);
    EXPECT_TRUE(workspace.frontmostApplication()->isActive);
    const RunningApplication xterm = *workspace.runningApplication(11);
    EXPECT_FALSE(workspace.isTerminated(xterm));
    workspace.terminate(11);
    EXPECT_TRUE(workspace.isTerminated(xterm));
    EXPECT_FALSE(workspace.frontmostApplication());
    EXPECT_EQ(events, (QStringList{QStringLiteral("DidLaunchApplicationNotification:10"),
                                   QStringLiteral("DidLaunchApplicationNotification:11"),
                                   QStringLiteral("DidActivateApplicationNotification:10"),
                                   QStringLiteral("DidDeactivateApplicationNotification:10"),
                                   QStringLiteral("DidActivateApplicationNotification:11"),
                                   QStringLiteral("DidTerminateApplicationNotification:11")}));
    EXPECT_EQ(workspace.runningApplications(QStringLiteral("org.keepassxc.keepassxc")).size(), 1);
    workspace.removeObserver(token);

    workspace.openURL(QUrl(QStringLiteral("https://example.com")));
    workspace.activateFileViewerSelecting({QUrl::fromLocalFile(QStringLiteral("/tmp/x"))});
    ASSERT_EQ(workspace.openRequests().size(), 1);
    EXPECT_TRUE(workspace.openRequests()[0].application.isEmpty());
    EXPECT_EQ(workspace.revealed().size(), 1);
}

TEST(FakeWindowServer, AnswersWindowsFrontToBackAndScreensInBothCoordinateSystems)
{
    FakeWindowServer server;
    WindowInfo back{1, 10, QStringLiteral("Back"), QStringLiteral("a"), {}, QRectF(0, 0, 500, 500)};
    WindowInfo front{
        2, 11, QStringLiteral("Front"), QStringLiteral("b"), {}, QRectF(100, 100, 200, 200), WindowLevel::popUpMenu};
    server.setWindows({back});
    server.addWindow(front);
    EXPECT_EQ(server.windowAtPoint(QPointF(150, 150))->windowNumber, 2u);
    EXPECT_EQ(server.windowAtPoint(QPointF(400, 400))->windowNumber, 1u);
    EXPECT_EQ(*server.frontmostWindowFrame(), QRectF(0, 0, 500, 500));  // the first normal-level window
    server.setUnavailable(true);
    EXPECT_FALSE(server.onScreenWindows());

    const QRectF primary(0, 0, 1920, 1080);
    const ScreenInfo above = FakeWindowServer::makeScreen(QRectF(0, -900, 1440, 900), primary, QStringLiteral("TOP"));
    EXPECT_EQ(above.frame, QRectF(0, 1080, 1440, 900));
    ASSERT_EQ(server.screens().size(), 1);
    EXPECT_EQ(server.screens()[0].frame, primary);
}

TEST(FakePlatform, InstallsEveryDesktopFamily)
{
    {
        FakePlatform fake;
        fake.install();
        const Platform& platform = Platform::current();
        EXPECT_EQ(platform.accessibility, &fake.accessibility());
        EXPECT_EQ(platform.windowServer, &fake.windowServer());
        EXPECT_EQ(platform.workspace, &fake.workspace());
        EXPECT_EQ(platform.keychain, &fake.keychain());
        EXPECT_NE(platform.notifications, nullptr);
        EXPECT_NE(platform.loginItem, nullptr);
        EXPECT_NE(platform.screenCapture, nullptr);
    }
    EXPECT_EQ(Platform::current().keychain, nullptr);
}
