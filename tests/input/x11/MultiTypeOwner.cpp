// Another application's clipboard content for the end-to-end tests: takes CLIPBOARD with plain
// text, HTML and a private type, prints "ready", and serves them until it is killed.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("user text"));
    mime->setHtml(QStringLiteral("<b>user text</b>"));
    mime->setData(QStringLiteral("application/x-quivyx-private"), QByteArrayLiteral("private bytes"));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
