// What a spectator sees that screenshots of the X server never include:
//   cursorprobe        "blank" when the X pointer shows no pixel at all, else "visible";
//   cursorprobe saver  "on" while the screen saver is active (the screen blanked), else "off";
//   cursorprobe count RRGGBB  how many pixels of the screen are exactly that colour (read straight
//                      from the X server: no picture file, so a loaded machine answers in time).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>
#include <cstdio>
#include <cstdlib>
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

int count(Display *display, const char *hex)
{
    const unsigned long want = std::strtoul(hex, nullptr, 16);
    const Window root = DefaultRootWindow(display);
    XWindowAttributes a;
    XGetWindowAttributes(display, root, &a);
    XImage *image =
        XGetImage(display, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) {
        fputs("cannot read the screen\n", stderr);
        return 2;
    }
    long n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += (XGetPixel(image, x, y) & 0xffffff) == want ? 1 : 0;
    printf("%ld\n", n);
    XDestroyImage(image);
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
    const int status = argc > 2 && std::strcmp(argv[1], "count") == 0   ? count(display, argv[2])
                       : argc > 1 && std::strcmp(argv[1], "saver") == 0 ? saver(display)
                                                                        : pointer(display);
    XCloseDisplay(display);
    return status;
}
