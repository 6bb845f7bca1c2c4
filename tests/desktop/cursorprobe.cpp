// What a spectator sees that screenshots of the X server never include:
//   cursorprobe        "blank" when the X pointer shows no pixel at all, else "visible";
//   cursorprobe saver  "on" while the screen saver is active (the screen blanked), else "off".
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>
#include <cstdio>
#include <cstring>

namespace {

int pointer(Display *display)
{
    XFixesCursorImage *image = XFixesGetCursorImage(display);
    if (!image) {
        fputs("no cursor image\n", stderr);
        return 2;
    }
    int visible = 0;
    for (int i = 0; i < image->width * image->height; ++i) {
        if ((image->pixels[i] >> 24) & 0xff) {
            visible = 1;
            break;
        }
    }
    puts(visible ? "visible" : "blank");
    XFree(image);
    return 0;
}

int saver(Display *display)
{
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
        fputs("no screen-saver extension\n", stderr);
        return 2;
    }
    puts(info->state == ScreenSaverOn ? "on" : "off");
    XFree(info);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        fputs("cannot open display\n", stderr);
        return 2;
    }
    const int status =
        argc > 1 && std::strcmp(argv[1], "saver") == 0 ? saver(display) : pointer(display);
    XCloseDisplay(display);
    return status;
}
