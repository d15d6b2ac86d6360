#include "platform/LocalKeyMonitor.h"

#include "platform/KeyCodes.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {
std::optional<quint16> keyCodeForQtKey(int key)
{
    static const QHash<int, quint16> table = [] {
        QHash<int, quint16> t{{Qt::Key_Control, KeyCodes::kCommand},
                              {Qt::Key_Meta, KeyCodes::kControl},
                              {Qt::Key_Alt, KeyCodes::kOption},
                              {Qt::Key_AltGr, KeyCodes::kRightOption},
                              {Qt::Key_Shift, KeyCodes::kShift},
                              {Qt::Key_CapsLock, KeyCodes::kCapsLock},
                              {Qt::Key_Return, 36},
                              {Qt::Key_Enter, 76},
                              {Qt::Key_Tab, 48},
                              {Qt::Key_Space, 49},
                              {Qt::Key_Backspace, 51},
                              {Qt::Key_Escape, 53},
                              {Qt::Key_Delete, 117},
                              {Qt::Key_Home, 115},
                              {Qt::Key_End, 119},
                              {Qt::Key_PageUp, 116},
                              {Qt::Key_PageDown, 121},
                              {Qt::Key_Left, 123},
                              {Qt::Key_Right, 124},
                              {Qt::Key_Down, 125},
                              {Qt::Key_Up, 126},
                              {Qt::Key_Minus, 27},
                              {Qt::Key_Equal, 24},
                              {Qt::Key_BracketLeft, 33},
                              {Qt::Key_BracketRight, 30},
                              {Qt::Key_Backslash, 42},
                              {Qt::Key_Semicolon, 41},
                              {Qt::Key_Apostrophe, 39},
                              {Qt::Key_Comma, 43},
                              {Qt::Key_Period, 47},
                              {Qt::Key_Slash, 44},
                              {Qt::Key_QuoteLeft, 50}};
        const quint16 letters[] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                   45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
        for (int i = 0; i < 26; ++i) t.insert(Qt::Key_A + i, letters[i]);
        const quint16 digits[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
        for (int i = 0; i < 10; ++i) t.insert(Qt::Key_0 + i, digits[i]);
        const quint16 functions[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
        for (int i = 0; i < 12; ++i) t.insert(Qt::Key_F1 + i, functions[i]);
        return t;
    }();
    const auto it = table.constFind(key);
    return it == table.constEnd() ? std::nullopt : std::optional<quint16>(*it);
}

quint64 flagsOfQtModifiers(Qt::KeyboardModifiers m)
{
    quint64 flags = 0;
    if (m & Qt::ControlModifier) flags |= KeyCodes::commandFlag;
    if (m & Qt::MetaModifier) flags |= KeyCodes::controlFlag;
    if (m & Qt::AltModifier) flags |= KeyCodes::optionFlag;
    if (m & Qt::ShiftModifier) flags |= KeyCodes::shiftFlag;
    return flags;
}
}  // namespace

LocalKeyMonitor::LocalKeyMonitor(quint32 mask, Handler handler) : m_mask(mask), m_handler(std::move(handler))
{
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

LocalKeyMonitor::~LocalKeyMonitor()
{
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

std::optional<quint16> LocalKeyMonitor::keyCodeOf(const QKeyEvent& event)
{
    if (event.nativeScanCode() > 0 && event.nativeScanCode() < 256)
        if (const auto code = KeyCodes::macKeyCodeForEvdevKeycode(quint8(event.nativeScanCode()))) return code;
    return keyCodeForQtKey(event.key());
}

quint64 LocalKeyMonitor::flagsOfHeldModifiers() const
{
    quint64 flags = m_capsLock ? KeyCodes::capsLockFlag : 0;
    for (quint16 code : m_heldModifiers) flags |= KeyCodes::flagForModifierKeyCode(code);
    return flags;
}

std::optional<InputEvent> LocalKeyMonitor::translate(const QKeyEvent& event)
{
    const auto code = keyCodeOf(event);
    if (!code) return std::nullopt;
    const bool press = event.type() == QEvent::KeyPress;
    InputEvent input;
    input.keyCode = *code;
    input.isARepeat = event.isAutoRepeat();
    input.timestamp = event.timestamp() / 1000.0;
    input.serverTime = quint32(event.timestamp());
    if (KeyCodes::isModifierKeyCode(*code)) {
        if (input.isARepeat) return std::nullopt;
        if (*code == KeyCodes::kCapsLock) {
            if (!press) return std::nullopt;
            m_capsLock = !m_capsLock;
        } else if (press) {
            m_heldModifiers.insert(*code);
        } else {
            m_heldModifiers.remove(*code);
        }
        input.type = InputEventType::flagsChanged;
        input.modifierFlags = flagsOfHeldModifiers();
        return input;
    }
    if (!press) return std::nullopt;
    input.type = InputEventType::keyDown;
    // Modifiers held before the monitor started are known only from the event itself.
    input.modifierFlags = flagsOfQtModifiers(event.modifiers()) | (m_capsLock ? KeyCodes::capsLockFlag : 0);
    return input;
}

bool LocalKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // Claimed so that no menu or window shortcut takes the key before the press arrives.
        key->accept();
        return false;
    }
    const auto input = translate(*key);
    if (!input || !(m_mask & InputEventMask::bit(input->type))) return false;
    return m_handler(*input);
}
