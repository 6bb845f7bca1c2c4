#include "app/scoreboardapp.h"
#include "windows/application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setUpApplication(app);
    ScoreboardApp scoreboard;
    scoreboard.show();
    return app.exec();
}
