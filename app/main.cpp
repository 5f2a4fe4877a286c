#include "forms/forms.h"

#include <QApplication>
#include <QWidget>

#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnet"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    std::unique_ptr<QWidget> window(varnet::forms::CreateStartWindow());
    window->show();
    return QApplication::exec();
}
