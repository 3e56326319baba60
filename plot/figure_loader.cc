#include "plot/figure_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "soltran/version.h"

namespace plot {
namespace {

std::string directory_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// The program's own file, its links resolved.
bool program_path(std::string& path, std::string& error) {
  std::string buffer(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) {
    error = std::string("cannot find the program's own file (/proc/self/exe): ") +
            (n < 0 ? std::strerror(errno) : "name too long");
    return false;
  }
  buffer.resize(static_cast<std::size_t>(n));
  path = buffer;
  return true;
}

struct Loaded {
  const FigureModule* module = nullptr;
  std::string error;
};

Loaded load() {
  Loaded loaded;
  std::string program;
  if (!program_path(program, loaded.error)) return loaded;
  std::string tried;
  for (const std::string& file : figure_module_candidates(program, SOLTRAN_FIGURE_MODULE_DIR)) {
    if (access(file.c_str(), F_OK) != 0) {
      tried += (tried.empty() ? "" : ", ") + file;
      continue;
    }
    // RTLD_LOCAL: the plotting library's symbols stay out of the program's
    // scope; RTLD_NOW: a module that cannot be linked fails here, not in
    // the middle of a page.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      loaded.error = "the figure module cannot be loaded: " + std::string(why ? why : file);
      return loaded;
    }
    const auto entry = reinterpret_cast<FigureModuleEntry>(dlsym(handle, kFigureModuleEntry));
    const FigureModule* module = entry ? entry() : nullptr;
    if (!module || module->size != sizeof(FigureModule) ||
        std::strcmp(module->version, SOLTRAN_VERSION) != 0) {
      dlclose(handle);
      loaded.error = "the figure module " + file + " is not of this build of soltran-kit " +
                     SOLTRAN_VERSION;
      return loaded;
    }
    loaded.module = module;  // the handle stays open for the process
    return loaded;
  }
  loaded.error = "the figure module " + std::string(kFigureModuleFile) +
                 " is not installed (looked for " + tried + ")";
  return loaded;
}

}  // namespace

std::vector<std::string> figure_module_candidates(const std::string& program,
                                                  const std::string& installed_dir) {
  const std::string dir = directory_part(program);
  std::vector<std::string> files;
  if (!installed_dir.empty() && installed_dir != ".") {
    const std::string file =
        joined(installed_dir[0] == '/' ? installed_dir : joined(dir, installed_dir),
               kFigureModuleFile);
    // Shown in messages: "bin/../lib" read as "lib". The program's
    // directory has its links resolved, so this names the same file.
    files.push_back(std::filesystem::path(file).lexically_normal().string());
  }
  files.push_back(joined(dir, kFigureModuleFile));
  return files;
}

const FigureModule* figure_module(std::string& error) {
  static const Loaded loaded = load();
  if (!loaded.module) error = loaded.error;
  return loaded.module;
}

}  // namespace plot
