#include "ui/PriorityHitTesting.h"

#include "ui/LayerWidget.h"

QWidget* priorityHitTest(const QWidget* root, const QList<QPointer<QWidget>>& views, const QPoint& p)
{
    for (auto it = views.crbegin(); it != views.crend(); ++it) {
        QWidget* v = *it;
        if (!v || !v->parentWidget() || isHiddenOrHasHiddenAncestor(v) || widgetAlpha(v) <= 0) continue;
        const QPoint local = v->mapFrom(root->window(), root->mapTo(root->window(), p));
        if (!v->rect().contains(local)) continue;
        QWidget* child = v->childAt(local);
        return child ? child : v;
    }
    QWidget* child = root->childAt(p);
    return child ? child : (root->rect().contains(p) ? const_cast<QWidget*>(root) : nullptr);
}
