#include "ui/DraggableMenuSwitchRowView.h"

#include "ui/Colors.h"

#include <QHBoxLayout>
#include <QMouseEvent>

DraggableMenuSwitchRowView::DraggableMenuSwitchRowView(const QString& symbolName, const QString& title, bool isEnabled,
                                                       QWidget* parent)
    : MenuSwitchRowView(symbolName, title, isEnabled, parent), m_dragHandleButton(new KitButton)
{
    setupDragHandle();
    m_dragHandleButton->installEventFilter(this);
    updateHighlight(false);
}

void DraggableMenuSwitchRowView::placeDragHandle(QWidget* row, KitButton* handle)
{
    MenuRowStackView* stack = nullptr;
    for (QObject* child : row->children())
        if ((stack = qobject_cast<MenuRowStackView*>(child))) break;
    if (!stack) return;  // no stack: the handle is not placed
    const QList<QWidget*> arranged = stack->arrangedSubviews();
    int index = -1;
    for (int i = 0; i < arranged.size(); ++i)
        if (QString::fromLatin1(arranged[i]->metaObject()->className())
                .contains(QLatin1String("StatusIndicatorView"))) {
            index = i;
            break;
        }
    stack->insertArrangedSubview(handle, index >= 0 ? index + 1 : std::max<int>(int(arranged.size()) - 2, 0));
    stack->setCustomSpacingAfter(handle, 8);
}

void DraggableMenuSwitchRowView::setupDragHandle()
{
    m_dragHandleButton->setImagePosition(KitButton::ImagePosition::imageOnly);
    m_dragHandleButton->setSymbol(QStringLiteral("line.3.horizontal"), 14, SymbolImages::Weight::regular,
                                  QStringLiteral("Drag to reorder"));
    m_dragHandleButton->setAccessibleName(QStringLiteral("Drag to reorder"));
    m_dragHandleButton->setFixedSize(20, 20);
    placeDragHandle(this, m_dragHandleButton);
}

void DraggableMenuSwitchRowView::updateHighlight(bool animated)
{
    MenuSwitchRowView::updateHighlight(animated);
    if (m_dragHandleButton) m_dragHandleButton->setContentTintColor(KitColors::strongText(effectiveAppearance()));
}

void DraggableMenuSwitchRowView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on the handle never toggles the switch.
    if (childAt(event->position().toPoint()) == m_dragHandleButton) return;
    MenuSwitchRowView::mouseReleaseEvent(event);
}

bool DraggableMenuSwitchRowView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_dragHandleButton) return false;
    // A pan on the handle: it begins once the pointer has moved a few points while pressed.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_panPressed = true;
        m_panBegan = false;
        m_panStart = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        return true;
    case QEvent::MouseMove:
        if (m_panPressed && !m_panBegan &&
            (static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_panStart).manhattanLength() >= 3) {
            m_panBegan = true;
            if (m_onDragStarted) m_onDragStarted();
        }
        return m_panPressed;
    case QEvent::MouseButtonRelease:
        m_panPressed = false;
        m_panBegan = false;
        return true;  // the release on the handle is dropped
    default: return false;
    }
}
