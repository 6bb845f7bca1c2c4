#include "windows/application.h"
#include "windows/untmain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setUpApplication(app);
    Tfrmmain frmmain;
    frmmain.aboutWindow(); // created hidden, as the about command expects it to exist
    frmmain.show();
    return app.exec();
}
