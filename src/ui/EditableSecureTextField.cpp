#include "ui/EditableSecureTextField.h"

EditableSecureTextField::EditableSecureTextField(QWidget* parent) : EditableTextField(parent)
{
    setEchoMode(QLineEdit::Password);
}
