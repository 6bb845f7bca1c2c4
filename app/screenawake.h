#pragma once

// Holds off the screen saver and the display's sleep while the board runs: a board driven only
// from the phone gets no local input, and a blank TV in the middle of a match is no board.
// Lets go when destroyed. X11 (the screen-saver extension, which also holds off DPMS) and
// Windows; elsewhere, and with no display, it does nothing.
class ScreenAwake
{
public:
    ScreenAwake();
    ~ScreenAwake();
    ScreenAwake(const ScreenAwake &) = delete;
    ScreenAwake &operator=(const ScreenAwake &) = delete;

    bool holding() const { return m_holding; }

private:
    bool m_holding = false;
};
