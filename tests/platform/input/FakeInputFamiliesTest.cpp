// The in-memory families and the pure tables of the input and pasteboard layer.
#include "platform/KeyCodes.h"
#include "platform/LocalKeyMonitor.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/fake/FakeHotKeyCenter.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakePlatform.h"

#include <QInputDevice>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace KeyCodes;

TEST(KeyCodes, TablePositionsAndModifierFamilies)
{
    struct Case {
        const char* name;
        quint8 evdev;
        quint16 mac;
    };
    const Case cases[] = {{"AC01", 38, 0},    {"AB02", 53, 7},   {"AB03", 54, 8},  {"AB04", 55, 9},   {"BKSP", 22, 51},
                          {"DELE", 119, 117}, {"ESC", 9, 53},    {"RTRN", 36, 36}, {"LCTL", 37, 55},  {"RCTL", 105, 54},
                          {"LWIN", 133, 59},  {"RWIN", 134, 62}, {"LALT", 64, 58}, {"RALT", 108, 61}, {"LFSH", 50, 56},
                          {"RTSH", 62, 60},   {"CAPS", 66, 57},  {"TLDE", 49, 50}, {"LSGT", 94, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(macKeyCodeForXkbName(QString::fromLatin1(c.name)), c.mac) << c.name;
        EXPECT_EQ(macKeyCodeForEvdevKeycode(c.evdev), c.mac) << c.name;
        EXPECT_EQ(evdevKeycodeForMacKeyCode(c.mac), c.evdev) << c.name;
    }
    EXPECT_FALSE(macKeyCodeForXkbName(QStringLiteral("NOPE")));
    // Every mac key code appears once as a primary position.
    QSet<quint16> seen;
    for (const Entry* e = table(); e->xkbName; ++e)
        if (QByteArray(e->xkbName) != "LVL3" && QByteArray(e->xkbName) != "MENU" && QByteArray(e->xkbName) != "ALT" &&
            QByteArray(e->xkbName) != "META") {
            EXPECT_FALSE(seen.contains(e->macKeyCode)) << e->xkbName;
            seen.insert(e->macKeyCode);
        }
    EXPECT_EQ(flagForModifierKeyCode(55), commandFlag);
    EXPECT_EQ(flagForModifierKeyCode(54), commandFlag);
    EXPECT_EQ(flagForModifierKeyCode(59), controlFlag);
    EXPECT_EQ(flagForModifierKeyCode(61), optionFlag);
    EXPECT_EQ(flagForModifierKeyCode(57), capsLockFlag);
    EXPECT_EQ(flagForModifierKeyCode(8), 0u);
}

TEST(KeyCodes, XStateToFlagsIgnoresNumLock)
{
    const XModifierMasks m;  // Mod1 Alt, Mod2 NumLock, Mod4 Super, Mod5 AltGr
    EXPECT_EQ(flagsFromXState(0x04), commandFlag);
    EXPECT_EQ(flagsFromXState(0x04 | 0x10), commandFlag);  // NumLock on
    EXPECT_EQ(flagsFromXState(0x01 | 0x08 | 0x40 | 0x02), shiftFlag | optionFlag | controlFlag | capsLockFlag);
    EXPECT_EQ(flagsFromXState(0x80), optionFlag);  // AltGr
    EXPECT_EQ(xStateFromFlags(commandFlag | shiftFlag | capsLockFlag, m), 0x05);
    EXPECT_EQ(describeFlags(commandFlag | optionFlag | shiftFlag), QStringLiteral("command+option+shift"));
    EXPECT_EQ(describeFlags(0), QStringLiteral("none"));
}

TEST(PasteboardTypes, UniformTypesMapToMimeTypes)
{
    const std::pair<QString, QString> rows[] = {{PasteboardType::string, "text/plain;charset=utf-8"},
                                                {PasteboardType::rtf, "text/rtf"},
                                                {PasteboardType::html, "text/html"},
                                                {PasteboardType::url, "text/x-moz-url"},
                                                {PasteboardType::urlName, "text/x-moz-url"},
                                                {PasteboardType::fileURL, "text/uri-list"},
                                                {PasteboardType::png, "image/png"},
                                                {PasteboardType::tiff, "image/tiff"},
                                                {PasteboardType::jpeg, "image/jpeg"},
                                                {PasteboardType::heic, "image/heic"},
                                                {PasteboardType::webp, "image/webp"},
                                                {PasteboardType::gif, "image/gif"},
                                                {PasteboardType::bmp, "image/bmp"},
                                                {PasteboardType::pdf, "application/pdf"},
                                                {PasteboardType::chromiumWebCustomData, "chromium/x-web-custom-data"},
                                                {PasteboardType::transient, "x-kde-passwordManagerHint"},
                                                {PasteboardType::concealed, "x-kde-passwordManagerHint"},
                                                {"application/x-custom", "application/x-custom"}};
    for (const auto& [type, mime] : rows) EXPECT_EQ(PasteboardTypes::mimeTypeForType(type), mime) << type.toStdString();
    EXPECT_FALSE(PasteboardTypes::mimeTypeForType("NSFilenamesPboardType"));
    EXPECT_EQ(PasteboardTypes::typeForMimeType("UTF8_STRING"), PasteboardType::string);
    EXPECT_EQ(PasteboardTypes::typeForMimeType("image/png"), PasteboardType::png);
    EXPECT_EQ(PasteboardTypes::typeForMimeType("application/x-custom"), QStringLiteral("application/x-custom"));
    for (const char* meta : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "LENGTH", "CLIENT_WINDOW", "OWNER_OS",
                             "HOST_NAME", "DELETE", "application/x-qt-image"})
        EXPECT_FALSE(PasteboardTypes::typeForMimeType(meta)) << meta;
}

TEST(PasteboardTypes, TargetsToReadFilterMetaAndImageEncodings)
{
    const QStringList offered = {
        "TIMESTAMP",  "TARGETS",     "MULTIPLE",    "SAVE_TARGETS", "text/html",     "STRING",
        "TEXT",       "UTF8_STRING", "text/plain",  "image/bmp",    "image/jpeg",    "image/png",
        "image/tiff", "image/webp",  "image/x-ico", "LENGTH",       "CLIENT_WINDOW", "application/x-custom"};
    EXPECT_EQ(PasteboardTypes::targetsToRead(offered),
              (QStringList{"text/html", "UTF8_STRING", "image/bmp", "image/png", "application/x-custom"}));
    // Latin-1 only owners still give text.
    EXPECT_EQ(PasteboardTypes::targetsToRead({"TARGETS", "STRING"}), QStringList{"STRING"});
}

TEST(PasteboardTypes, UriListBecomesOneItemPerFileAndOffersRoundTrip)
{
    const QStringList targets = {"text/uri-list", "UTF8_STRING", "x-kde-passwordManagerHint"};
    const QList<QByteArray> data = {"# comment\r\nfile:///tmp/a%20b.txt\r\nfile:///tmp/c.png\r\n", "a b.txt\nc.png",
                                    "secret"};
    const QList<PasteboardItem> items = PasteboardTypes::itemsFromTargets(targets, data);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].stringForType(PasteboardType::fileURL), QStringLiteral("file:///tmp/a%20b.txt"));
    EXPECT_EQ(items[1].stringForType(PasteboardType::fileURL), QStringLiteral("file:///tmp/c.png"));
    EXPECT_EQ(items[0].stringForType(PasteboardType::string), QStringLiteral("a b.txt\nc.png"));
    EXPECT_TRUE(items[0].hasType(PasteboardType::concealed));

    // Written back: one offer with the file list, the GNOME file list and the secret hint.
    const auto offer = PasteboardTypes::offerForItems(items);
    EXPECT_EQ(offer.dataForTarget("text/uri-list"), QByteArray("file:///tmp/a%20b.txt\r\nfile:///tmp/c.png\r\n"));
    EXPECT_EQ(offer.dataForTarget("x-special/gnome-copied-files"),
              QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c.png"));
    EXPECT_EQ(offer.dataForTarget("x-kde-passwordManagerHint"), QByteArray("secret"));
    EXPECT_EQ(offer.dataForTarget("UTF8_STRING"), QByteArray("a b.txt\nc.png"));
    EXPECT_TRUE(offer.targets.contains("STRING"));
}

TEST(PasteboardTypes, MozUrlCarriesUrlAndName)
{
    PasteboardItem item;
    item.setString(PasteboardType::url, "https://example.org/x");
    item.setString(PasteboardType::urlName, "Example");
    const auto offer = PasteboardTypes::offerForItems({item});
    const auto items = PasteboardTypes::itemsFromTargets({"text/x-moz-url"}, {*offer.dataForTarget("text/x-moz-url")});
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].stringForType(PasteboardType::url), QStringLiteral("https://example.org/x"));
    EXPECT_EQ(items[0].stringForType(PasteboardType::urlName), QStringLiteral("Example"));
    // UTF-8 writers too.
    EXPECT_EQ(PasteboardTypes::itemsFromTargets({"text/x-moz-url"}, {"https://a.b/\nA"})[0].stringForType(
                  PasteboardType::url),
              QStringLiteral("https://a.b/"));
}

TEST(FakePasteboard, ChangeCountOwnershipAndReads)
{
    FakePasteboard pb;
    EXPECT_EQ(pb.changeCount(), 0);
    pb.setExternalString("theirs");
    EXPECT_EQ(pb.changeCount(), 1);
    EXPECT_FALSE(pb.ownsContent());
    EXPECT_EQ(pb.stringForType(PasteboardType::string), QStringLiteral("theirs"));
    const auto snapshot = pb.items();

    EXPECT_EQ(pb.clearContents(), 2);
    EXPECT_TRUE(pb.ownsContent());
    EXPECT_TRUE(pb.items().isEmpty());
    pb.setString("ours", PasteboardType::string);
    pb.setData("<b>ours</b>", PasteboardType::html);
    EXPECT_EQ(pb.changeCount(), 2);  // setData after a clear adds to our item
    EXPECT_EQ(pb.items().size(), 1);
    EXPECT_EQ(pb.types(), (QStringList{PasteboardType::string, PasteboardType::html}));

    EXPECT_TRUE(pb.writeItems(snapshot));
    EXPECT_EQ(pb.changeCount(), 3);
    EXPECT_EQ(pb.stringForType(PasteboardType::string), QStringLiteral("theirs"));
    EXPECT_EQ(pb.writes().size(), 2);

    pb.setOwnerFrozen(true);
    pb.setExternalString("frozen");
    EXPECT_TRUE(pb.items().isEmpty());
    EXPECT_EQ(pb.readItems().error, PasteboardReadError::timedOut);
    PasteboardRead async;
    pb.readItemsAsync([&](PasteboardRead r) { async = r; });
    EXPECT_EQ(async.error, PasteboardReadError::timedOut);
}

TEST(FakePasteboard, ContentReadWaitsAndPrimary)
{
    FakePasteboard pb;
    pb.setReadsImmediately(false);
    pb.writeItems({PasteboardItem{{PasteboardType::string}, {"x"}}});
    QList<bool> answers;
    pb.whenContentRead(1.0, [&](bool read) { answers.append(read); });
    EXPECT_EQ(pb.pendingContentReadWaits(), 1);
    pb.simulateContentRead();
    pb.whenContentRead(1.0, [&](bool read) { answers.append(read); });
    pb.setExternalString("replaced before read");
    EXPECT_EQ(answers, (QList<bool>{true, false}));

    EXPECT_FALSE(pb.primarySelection());
    pb.setPrimarySelection(QStringLiteral("selected"), 1234);
    EXPECT_EQ(pb.primarySelection()->text, QStringLiteral("selected"));
    EXPECT_EQ(pb.primaryTimestamp(), 1234u);
    EXPECT_EQ(pb.primaryChangeCount(), 1);
}

TEST(FakeInputMonitor, MasksStateAndModifierTracking)
{
    FakeInputMonitor monitor;
    QList<InputEvent> mouse, keys;
    const auto t1 = monitor.addGlobalMonitor(InputEventMask::leftMouseDown | InputEventMask::leftMouseDragged |
                                                 InputEventMask::leftMouseUp,
                                             [&](const InputEvent& e) { mouse.append(e); });
    monitor.addGlobalMonitor(InputEventMask::flagsChanged | InputEventMask::keyDown,
                             [&](const InputEvent& e) { keys.append(e); });
    monitor.drag({10, 500}, {110, 500}, 2);
    ASSERT_EQ(mouse.size(), 4);
    EXPECT_EQ(mouse[1].type, InputEventType::leftMouseDragged);
    EXPECT_EQ(mouse[3].locationInWindow, QPointF(110, 500));
    EXPECT_EQ(monitor.mouseLocation(), QPointF(110, 500));
    EXPECT_EQ(mouse[0].serverTime, quint32(monitor.now() * 1000));

    monitor.modifierDown(kCommand);
    monitor.modifierDown(kOption);
    EXPECT_EQ(monitor.currentModifierFlags(), commandFlag | optionFlag);
    EXPECT_TRUE(monitor.isKeyDown(kCommand));
    monitor.keyDown(kC, commandFlag | optionFlag);
    monitor.modifierUp(kCommand);
    monitor.modifierUp(kOption);
    ASSERT_EQ(keys.size(), 5);
    EXPECT_EQ(keys[1].modifierFlags, commandFlag | optionFlag);
    EXPECT_EQ(keys[3].keyCode, kCommand);
    EXPECT_EQ(keys[3].modifierFlags, optionFlag);
    EXPECT_EQ(keys[4].modifierFlags, 0u);

    monitor.removeMonitor(t1);
    monitor.click({5, 5}, 2);
    EXPECT_EQ(mouse.size(), 4);
    monitor.setAvailable(false);
    EXPECT_EQ(monitor.addGlobalMonitor(InputEventMask::all, [](const InputEvent&) {}), 0u);
}

TEST(FakeKeyPoster, PostsEchoAndRefusesTerminals)
{
    FakePlatform platform;
    platform.install();
    ASSERT_EQ(Platform::current().keyPoster, &platform.keyPoster());
    QList<InputEvent> seen;
    platform.inputMonitor().addGlobalMonitor(InputEventMask::keyDown, [&](const InputEvent& e) { seen.append(e); });
    // An application that copies when it receives Command-C.
    platform.keyPoster().setOnPost([&](const FakeKeyPoster::Posted& p) {
        if (p.chord == SystemChord::copy) platform.pasteboard().setExternalString("copied");
    });
    EXPECT_EQ(platform.keyPoster().postSystemChord(SystemChord::copy), PostResult::posted);
    EXPECT_EQ(platform.pasteboard().stringForType(PasteboardType::string), QStringLiteral("copied"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].keyCode, kC);
    EXPECT_EQ(seen[0].modifierFlags, commandFlag);
    EXPECT_TRUE(seen[0].isPostedByUs);

    EXPECT_EQ(platform.keyPoster().postKeyStroke(kDelete, 0), PostResult::posted);
    const auto events = platform.keyPoster().postedEvents();
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events[2], (KeyEventSpec{kDelete, true, 0, 1000}));

    platform.keyPoster().setFocusedWindowTerminal(true);
    EXPECT_EQ(platform.keyPoster().postSystemChord(SystemChord::paste), PostResult::refusedTerminal);
    EXPECT_EQ(platform.keyPoster().postKeyEvents({{kCommand, true, commandFlag, 0}}), PostResult::refusedTerminal);
    EXPECT_EQ(platform.keyPoster().postKeyStroke(kA, shiftFlag), PostResult::posted);
    // A window that cannot be told apart from a terminal takes the terminal's path.
    platform.keyPoster().setFocusedWindowKind(FocusedWindowKind::unknown);
    EXPECT_TRUE(platform.keyPoster().isFocusedWindowTerminal());
    EXPECT_EQ(platform.keyPoster().postSystemChord(SystemChord::copy), PostResult::refusedTerminal);
}

TEST(FakeHotKeyCenter, SharedKeysConflictsAndCapsLock)
{
    FakeHotKeyCenter hotKeys;
    int a = 0, b = 0;
    quint32 pressTime = 0;
    const auto ra = hotKeys.registerHotKey(40, commandFlag, [&](quint32 time) {
        ++a;
        pressTime = time;
    });
    const auto rb = hotKeys.registerHotKey(40, commandFlag, [&](quint32) { ++b; });
    ASSERT_TRUE(ra.ok());
    ASSERT_TRUE(rb.ok());
    EXPECT_EQ(hotKeys.press(40, commandFlag | capsLockFlag, 4242), 2);
    EXPECT_EQ(pressTime, 4242u);
    hotKeys.unregisterHotKey(ra.id);
    EXPECT_EQ(hotKeys.press(40, commandFlag), 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    hotKeys.reserveByOtherClient(3, optionFlag);
    const auto conflict = hotKeys.registerHotKey(3, optionFlag, [](quint32) {});
    EXPECT_FALSE(conflict.ok());
    EXPECT_FALSE(conflict.error.isEmpty());
    EXPECT_FALSE(hotKeys.registerHotKey(kCommand, 0, [](quint32) {}).ok());
}

TEST(LocalKeyMonitor, TranslatesKeysSideBySideAndTracksHeldModifiers)
{
    LocalKeyMonitor monitor(InputEventMask::all, [](const InputEvent&) { return false; });
    // Without an application Qt would make a default keyboard that nothing owns.
    const QInputDevice keyboard(QStringLiteral("test keyboard"), 1, QInputDevice::DeviceType::Keyboard);
    auto event = [&](QEvent::Type type, int qtKey, quint32 scanCode, Qt::KeyboardModifiers m = {}) {
        QKeyEvent e(type, qtKey, m, scanCode, 0, 0, QString(), false, 1, &keyboard);
        return monitor.translate(e);
    };
    // By X keycode: right Ctrl is right Command (54); without a keycode, the Qt key's left side.
    auto rightCtrl = event(QEvent::KeyPress, Qt::Key_Control, 105);
    ASSERT_TRUE(rightCtrl);
    EXPECT_EQ(rightCtrl->type, InputEventType::flagsChanged);
    EXPECT_EQ(rightCtrl->keyCode, kRightCommand);
    EXPECT_EQ(rightCtrl->modifierFlags, commandFlag);
    auto shift = event(QEvent::KeyPress, Qt::Key_Shift, 0);
    EXPECT_EQ(shift->keyCode, kShift);
    EXPECT_EQ(shift->modifierFlags, commandFlag | shiftFlag);
    auto k = event(QEvent::KeyPress, Qt::Key_K, 45, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(k->type, InputEventType::keyDown);
    EXPECT_EQ(k->keyCode, 40);
    EXPECT_EQ(k->modifierFlags, commandFlag | shiftFlag);
    EXPECT_FALSE(event(QEvent::KeyRelease, Qt::Key_K, 45));
    EXPECT_EQ(event(QEvent::KeyRelease, Qt::Key_Control, 105)->modifierFlags, shiftFlag);
    // Caps Lock toggles on its press; its release is no event.
    EXPECT_EQ(event(QEvent::KeyPress, Qt::Key_CapsLock, 66)->modifierFlags, shiftFlag | capsLockFlag);
    EXPECT_FALSE(event(QEvent::KeyRelease, Qt::Key_CapsLock, 66));
    EXPECT_EQ(event(QEvent::KeyPress, Qt::Key_CapsLock, 66)->modifierFlags, shiftFlag);
}
