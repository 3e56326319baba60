#include "plot/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace plot {
namespace {

PendingOutput* g_pending = nullptr;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool format_of(const std::string& name, Format& format) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  // A name that is only an extension (".svg") names a hidden file, not a format.
  if (dot == (slash == std::string::npos ? 0 : slash + 1)) return false;
  std::string ext;
  for (size_t k = dot + 1; k < name.size(); ++k) ext += lower(name[k]);
  if (ext == "svg") {
    format = Format::kSvg;
  } else if (ext == "png") {
    format = Format::kPng;
  } else if (ext == "pdf") {
    format = Format::kPdf;
  } else if (ext == "csv") {
    format = Format::kCsv;
  } else {
    return false;
  }
  return true;
}

std::string directory_of(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

PendingOutput::~PendingOutput() { discard(); }

bool PendingOutput::create(const std::string& final_name) {
  discard();
  final_ = final_name;
  const size_t slash = final_name.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : final_name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? final_name : final_name.substr(slash + 1);
  std::string pattern = dir + "." + base + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  temporary_ = buffer.data();
  fd_ = fd;
  pending_ = true;
  g_pending = this;
  return true;
}

int PendingOutput::release_fd() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool PendingOutput::commit() {
  if (!pending_) {
    errno = ENOENT;
    return false;
  }
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (std::rename(temporary_.c_str(), final_.c_str()) != 0) {
    const int error = errno;
    discard();
    errno = error;
    return false;
  }
  pending_ = false;
  if (g_pending == this) g_pending = nullptr;
  return true;
}

void PendingOutput::discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (pending_) {
    unlink(temporary_.c_str());
    pending_ = false;
  }
  if (g_pending == this) g_pending = nullptr;
}

void discard_pending_output() {
  if (g_pending) g_pending->discard();
}

}  // namespace plot
