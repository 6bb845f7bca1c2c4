// Prints "blank" when the X pointer shows no pixel at all, else "visible": what a spectator sees
// of the mouse pointer, which screenshots of the X server never include.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <cstdio>

int main(void)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        fputs("cannot open display\n", stderr);
        return 2;
    }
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
    XCloseDisplay(display);
    return 0;
}
