#pragma once

#include "ui/EditableTextField.h"

// A password field with the editing menu. Its content can be pasted and selected, never copied
// or cut (it would reach the clipboard and its history).
class EditableSecureTextField : public EditableTextField {
    Q_OBJECT
public:
    explicit EditableSecureTextField(QWidget* parent = nullptr);
};
