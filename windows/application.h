#pragma once

#include <QString>

class QApplication;

inline const QString AppTitle = QStringLiteral("Zorvik羽毛球比赛记分工具 Ver 1.0");

// Application-wide look shared by the program and its benchmarks: the Chinese UI font and the
// program's picture as every window's icon.
void setUpApplication(QApplication &app);
