// Lists the devices of the installed plotting library, one name a line, as
// the library itself finds them (drivers directory, PLPLOT_DRV_DIR). Run at
// configure time by PlplotDevices.cmake.
#include <plplot.h>

#include <cstdio>
#include <cstdlib>

namespace {

// No drivers at all: the library ends the process; say so and fail.
int on_library_exit(const char* message) {
  std::printf("no-drivers: %s\n", message ? message : "");
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace

int main() {
  plsexit(on_library_exit);
  constexpr int kMaxDevices = 128;
  const char* menus[kMaxDevices] = {};
  const char* names[kMaxDevices] = {};
  const char** menu_list = menus;
  const char** name_list = names;
  int count = kMaxDevices;
  plgDevs(&menu_list, &name_list, &count);
  for (int k = 0; k < count && k < kMaxDevices; ++k) {
    if (names[k]) std::printf("device: %s\n", names[k]);
  }
  return 0;
}
