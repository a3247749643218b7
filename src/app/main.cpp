#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Korvel");
    QApplication::setOrganizationName("Korvel Team");
    QMainWindow w;
    w.show();
    return app.exec();
}
