#pragma once

#include <QScrollArea>

// The scroll view of the prompt, composer and response: its document view can be swapped
// without the earlier one being destroyed.
class AIResponseBubbleTextScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit AIResponseBubbleTextScrollView(QWidget* parent = nullptr);

    QWidget* documentView() const { return widget(); }
    // Makes the view the document, keeping the earlier one alive (hidden, parented to this).
    void setDocumentView(QWidget* view);
    void setHasVerticalScroller(bool shown);
    bool hasVerticalScroller() const { return verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; }
    double contentWidth() const;
    void scrollToTop();
    void scrollToBottom();
    // Space kept free around the document (the transcript's top inset).
    void setContentInsets(int left, int top, int right, int bottom) { setViewportMargins(left, top, right, bottom); }
};
