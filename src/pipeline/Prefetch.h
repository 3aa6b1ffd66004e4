// Files prepared ahead of the batch driver: worker threads run the loading step (and, where asked, the
// resize step) of the next files while the driver finishes the current one. The driver takes the results
// in file order and does everything the user sees (messages, questions, names, writing) itself, so a
// batch with workers behaves exactly as one without.
#pragma once
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/Options.h"
#include "pipeline/PrepareFile.h"

namespace ravlo {

class Prefetch {
 public:
  // Prepares files[0..] on `workers` threads, at most `workers` + 1 files beyond the one the driver last
  // took. With `resize` the resize step runs ahead too, with these options.
  Prefetch(std::vector<std::string> files, int workers, std::optional<Options> resize);
  // Lets the files in progress finish, drops every result, and joins the workers.
  ~Prefetch();
  Prefetch(const Prefetch&) = delete;
  Prefetch& operator=(const Prefetch&) = delete;

  // The prepared file `index` (waiting for it), or null when it was not prepared for this path (the file
  // list changed). Indices are taken in increasing order.
  std::unique_ptr<PreparedFile> Take(size_t index, const std::string& path);

 private:
  void Work();
  void Stop();

  const std::vector<std::string> files_;
  const std::optional<Options> resize_;
  const size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;   // the next file a worker starts
  size_t taken_ = 0;  // the file the driver waits for or works on
  bool stopping_ = false;
  std::map<size_t, std::unique_ptr<PreparedFile>> done_;
  std::vector<std::thread> workers_;
};

}  // namespace ravlo
