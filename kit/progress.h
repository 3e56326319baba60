// A progress bar on standard error for a long job: shown only when standard
// error is a terminal and the job has taken longer than a second, and
// erased when the job is done, so that logs and pipes never see it.
#ifndef KIT_PROGRESS_H_
#define KIT_PROGRESS_H_

#include <chrono>
#include <cstddef>

namespace kit {

class Progress {
 public:
  explicit Progress(std::size_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` of the total are finished; called from one thread only.
  void update(std::size_t done);

 private:
  std::size_t total_;
  bool terminal_;
  bool shown_ = false;
  int last_percent_ = -1;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace kit

#endif  // KIT_PROGRESS_H_
