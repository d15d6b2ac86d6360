#pragma once

#include <QPlainTextEdit>

// A multi-line plain-text editor: monospaced, no substitutions, Tab inserts a tab character at
// the start of the selection, paste always pastes plain text.
class AdvancedTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit AdvancedTextView(QWidget* parent = nullptr);
    virtual void configureEditing();
    void insertTab();
    void pasteAsPlainText();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
