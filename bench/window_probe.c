// window_probe: how long a program takes from its start to the first picture in its first window, as the X
// server sees it. Starts the program, watches the root window for a new top-level window, and stops the clock at
// the first drawing into it (the DAMAGE extension); then ends the program.
//
// usage: window_probe RUNS PROGRAM [ARGS...]    prints one line per run: "window_shown_ms N"
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One run: the milliseconds to the first drawing, or -1 when none came within the timeout.
static double one_run(Display* d, int damage_event, char** argv) {
  Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, True);  // events of earlier runs are dropped
  const double t0 = now_ms();
  pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_WRONLY);  // the program's own lines would only slow the terminal
    if (null_fd >= 0) {
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    execvp(argv[0], argv);
    _exit(127);
  }
  if (pid < 0) return -1;
  double shown = -1;
  Window win = 0;
  Damage damage = 0;
  struct pollfd pfd = {ConnectionNumber(d), POLLIN, 0};
  while (shown < 0 && now_ms() - t0 < 10000) {
    if (!XPending(d)) {
      poll(&pfd, 1, 50);
      continue;
    }
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == CreateNotify && !win && ev.xcreatewindow.parent == root) {
      win = ev.xcreatewindow.window;
      damage = XDamageCreate(d, win, XDamageReportNonEmpty);
      XFlush(d);
    } else if (ev.type == damage_event + XDamageNotify && win &&
               ((XDamageNotifyEvent*)&ev)->drawable == win) {
      shown = now_ms() - t0;
    }
  }
  if (damage) XDamageDestroy(d, damage);
  XSelectInput(d, root, NoEventMask);
  XSync(d, True);
  kill(pid, SIGTERM);
  waitpid(pid, NULL, 0);
  return shown;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: window_probe RUNS PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "window_probe: no X display\n");
    return 1;
  }
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(d, &damage_event, &damage_error)) {
    fprintf(stderr, "window_probe: the X server has no DAMAGE extension\n");
    return 1;
  }
  const int runs = atoi(argv[1]);
  int failed = 0;
  for (int i = 0; i < runs; ++i) {
    const double ms = one_run(d, damage_event, argv + 2);
    if (ms < 0) {
      ++failed;
      continue;
    }
    printf("window_shown_ms %.1f\n", ms);
    fflush(stdout);
  }
  XCloseDisplay(d);
  return failed ? 1 : 0;
}
