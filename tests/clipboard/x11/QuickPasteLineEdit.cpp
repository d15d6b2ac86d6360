// A Qt window with one line edit, as another application for the quick paste test.
#include <QApplication>
#include <QLineEdit>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("quivyx-line-edit"));
    edit.resize(500, 40);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    return app.exec();
}
