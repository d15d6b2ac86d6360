#include "ai/bubble/AIResponseBubbleTextScrollView.h"

#include <QScrollBar>

AIResponseBubbleTextScrollView::AIResponseBubbleTextScrollView(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
}

void AIResponseBubbleTextScrollView::setDocumentView(QWidget* view)
{
    if (widget() == view) return;
    QWidget* old = takeWidget();
    if (old) {
        old->hide();
        old->setParent(this);
    }
    if (view) {
        setWidget(view);
        view->setAutoFillBackground(false);
        view->show();
    }
}

void AIResponseBubbleTextScrollView::setHasVerticalScroller(bool shown)
{
    setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

double AIResponseBubbleTextScrollView::contentWidth() const
{
    return viewport()->width();
}

void AIResponseBubbleTextScrollView::scrollToTop()
{
    verticalScrollBar()->setValue(0);
}

void AIResponseBubbleTextScrollView::scrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
