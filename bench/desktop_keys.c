/* Presses a menu accelerator of a window under X, again and again, for
 * bench/desktop_keys.sh. Prints "press N EPOCH_MS" just before each key goes
 * to the X server (wall clock, the page's clock too).
 * usage: desktop_keys TITLE KEY COUNT INTERVAL_MS [STOP_FILE]
 * KEY is a key symbol name ("b") pressed with Control held; the presses stop
 * early once STOP_FILE exists. DISPLAY names the server. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double epoch_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

static void sleep_ms(double ms) {
  struct timespec ts = {(time_t)(ms / 1000), (long)((ms - (double)(time_t)(ms / 1000) * 1000) * 1e6)};
  nanosleep(&ts, NULL);
}

static int ignore_errors(Display *d, XErrorEvent *e) {
  (void)d;
  (void)e;
  return 0;
}

static Window find_window(Display *d, const char *title) {
  Window root = DefaultRootWindow(d), parent, *children = NULL, found = 0;
  unsigned int n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
  Atom net_name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  for (unsigned int i = 0; i < n && !found; i++) {
    XWindowAttributes attr;
    if (!XGetWindowAttributes(d, children[i], &attr) || attr.map_state != IsViewable) continue;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = NULL;
    if (XGetWindowProperty(d, children[i], net_name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      if (strcmp((char *)data, title) == 0) found = children[i];
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

int main(int argc, char **argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: desktop_keys TITLE KEY COUNT INTERVAL_MS [STOP_FILE]\n");
    return 2;
  }
  const char *title = argv[1], *key = argv[2], *stop = argc > 5 ? argv[5] : NULL;
  int count = atoi(argv[3]);
  double interval = atof(argv[4]);
  XSetErrorHandler(ignore_errors);
  Display *d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "desktop_keys: cannot open the display\n");
    return 1;
  }
  Window win = 0;
  for (int i = 0; i < 3000 && !(win = find_window(d, title)); i++) sleep_ms(10);
  if (!win) {
    fprintf(stderr, "desktop_keys: no window titled %s\n", title);
    return 1;
  }
  KeyCode ctrl = XKeysymToKeycode(d, XStringToKeysym("Control_L"));
  KeyCode code = XKeysymToKeycode(d, XStringToKeysym(key));
  srand(42);
  for (int i = 1; i <= count; i++) {
    if (stop && access(stop, F_OK) == 0) break;
    XSetInputFocus(d, win, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    XSync(d, False);
    double at = epoch_ms();
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XFlush(d);
    printf("press %d %.3f\n", i, at);
    fflush(stdout);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
    XSync(d, False);
    /* Jitter of a fifth either way: the presses do not fall into step with
       any periodic work of the program. */
    sleep_ms(interval * (0.8 + 0.4 * (double)rand() / RAND_MAX));
  }
  XCloseDisplay(d);
  return 0;
}
