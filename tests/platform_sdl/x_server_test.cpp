// The tests' X server keeps running across its clients: a program run whole
// opens the display again at each case's start, just after every client of
// the case before has gone. An X server that resets then refuses a
// connection that comes during the reset, and forgets what the clients
// before left on it (a property of the root window here).
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <string>

#if defined(VXE_HAVE_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The number the client before wrote on the root window, -1 when none.
long Mark(Display* display, Atom mark) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long value = -1;
  if (XGetWindowProperty(display, DefaultRootWindow(display), mark, 0, 1, False, XA_INTEGER, &type,
                         &format, &count, &after, &data) == Success &&
      type == XA_INTEGER && format == 32 && count == 1)
    value = *reinterpret_cast<long*>(data);
  if (data != nullptr) XFree(data);
  return value;
}

TEST(TestXServerTest, TakesAClientRightAfterTheLastOneLeftAndKeepsItsState) {
  vxe::testing::XServer x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << "no X server: " << why;
  for (long i = 0; i < 100; ++i) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "connection " << i << " refused";
    const Atom mark = XInternAtom(display, "VXE_TEST_MARK", False);
    if (i > 0) {
      ASSERT_EQ(Mark(display, mark), i - 1) << "the server reset before connection " << i;
    }
    XChangeProperty(display, DefaultRootWindow(display), mark, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&i), 1);
    XCloseDisplay(display);
  }
}

}  // namespace
#endif
