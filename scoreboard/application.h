#pragma once

class QApplication;

// Application-wide look shared by the program and its benchmarks: the Chinese UI font and the
// program's picture as every window's icon.
void setUpApplication(QApplication &app);
