#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

// The sheet roots' rule: later entries win; hidden (or inside a hidden container), fully
// transparent or detached entries are skipped; the entry's own hit test decides.
QWidget* priorityHitTest(const QWidget* root, const QList<QPointer<QWidget>>& views, const QPoint& pointInRoot);
