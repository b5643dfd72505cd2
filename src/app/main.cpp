// Desktop program. The main window comes with its own change; until then a placeholder.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Zornath");
    QApplication::setApplicationName("Brevimo");
    QLabel label("Brevimo");
    label.setWindowTitle("Brevimo");
    label.resize(320, 120);
    label.show();
    return app.exec();
}
