// Another program that changes the queue file by its writing protocol, as
// the README states it: flock content_queue.json.lock, read, change, write a
// temporary file beside the queue, rename it over, unlock. Written from the
// README alone, with none of the ticker's code.
//
//   queue_writer append DIR N   appends markers "w0" .. "w{N-1}", one per lock
//   queue_writer hold DIR MS    takes the lock, says "locked", appends "held"
//                               MS milliseconds later, then lets go
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

[[noreturn]] void die(const std::string& what) {
  std::perror(what.c_str());
  std::exit(2);
}

// One change: `text` appended as a marker. With `hold_ms`, the lock is held
// that long first, and "locked" said once it is held.
void append(const std::string& dir, const std::string& text, int hold_ms = -1) {
  const std::string queue = dir + "/content_queue.json";
  const int lock = ::open((queue + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) die("lock");
  if (hold_ms >= 0) {
    std::printf("locked\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
  }
  std::ifstream in(queue, std::ios::binary);
  std::string json = in ? std::string(std::istreambuf_iterator<char>(in), {}) : "[]";
  in.close();
  // The queue is one array: the new item goes before its closing bracket.
  const size_t close = json.rfind(']');
  const size_t open = json.find('[');
  if (close == std::string::npos || open == std::string::npos) die("not an array");
  const bool empty = json.find_first_not_of(" \t\r\n", open + 1) == close;
  json.insert(close, std::string(empty ? "" : ",") + "{\"type\": \"marker\", \"text\": \"" + text + "\"}\n");
  const std::string tmp = queue + ".writer-" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << json;
    if (!out.flush()) die("write");
  }
  if (::rename(tmp.c_str(), queue.c_str()) != 0) die("rename");
  ::close(lock);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[1], dir = argv[2];
  const int n = std::atoi(argv[3]);
  if (mode == "append") {
    for (int i = 0; i < n; ++i) {
      append(dir, "w" + std::to_string(i));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the writer's own pace
    }
    return 0;
  }
  if (mode == "hold") {
    append(dir, "held", n);
    return 0;
  }
  return 2;
}
