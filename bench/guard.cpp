// What a second start costs. The target for the whole second start, from exec
// to exit, is 50 ms; the guard's own share is finding the port held and
// forwarding the activation.
//
//   BM_SecondStartGuard      take_port() on a held port + forward_activation()
//   BM_ActivationDelivered   the same, until the primary's callback has the message
//   BM_SecondStartProcess    spawn this binary as a second start and wait for its
//                            exit status; it links the whole core library (and,
//                            unlike the program, libvips), so it is an upper bound
//                            for the program's start-up, not its exact figure
//   BM_DecodeFullRead        decode_ipc_message on a full 4096-byte read
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "app/ipc_decoder.hpp"
#include "app/single_instance.hpp"
#include "run_benchmarks.hpp"

extern char** environ;

namespace {

using orv::SingleInstanceManager;

constexpr const char* kSecondStartFlag = "--second-start=";

SingleInstanceManager::Options any_port() {
  SingleInstanceManager::Options o;
  o.port = 0;
  return o;
}

// A primary on a free port that counts the messages it gets.
struct Primary {
  std::mutex mutex;
  std::condition_variable arrived;
  long count = 0;
  SingleInstanceManager guard{[this](const std::string&) {
                                std::lock_guard lock(mutex);
                                ++count;
                                arrived.notify_all();
                              },
                              any_port()};

  Primary() {
    if (guard.take_port() != SingleInstanceManager::Role::Primary) std::abort();
  }
  void wait_for(long n) {
    std::unique_lock lock(mutex);
    arrived.wait(lock, [&] { return count >= n; });
  }
};

SingleInstanceManager::Options second_options(int port) {
  SingleInstanceManager::Options o;
  o.port = port;
  o.exit_process = [](int) {};
  return o;
}

// Timed by hand so that the wait for the primary stays out of the figure. The
// wait itself matters: back-to-back starts outrun the listener, overflow its
// backlog of 5, and a dropped SYN then costs a one-second retransmit.
void BM_SecondStartGuard(benchmark::State& state) {
  Primary primary;
  long sent = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SingleInstanceManager second(nullptr, second_options(primary.guard.port()));
    if (second.take_port() != SingleInstanceManager::Role::Secondary) {
      state.SkipWithError("the port was not held");
      break;
    }
    try {
      second.forward_activation();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    primary.wait_for(++sent);
  }
}
BENCHMARK(BM_SecondStartGuard)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ActivationDelivered(benchmark::State& state) {
  Primary primary;
  long sent = 0;
  for (auto _ : state) {
    SingleInstanceManager second(nullptr, second_options(primary.guard.port()));
    second.initialize();
    primary.wait_for(++sent);
  }
}
BENCHMARK(BM_ActivationDelivered)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SecondStartProcess(benchmark::State& state) {
  Primary primary;
  char self[4096];
  const ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) {
    state.SkipWithError("cannot find this executable");
    return;
  }
  self[len] = '\0';
  std::string flag = kSecondStartFlag + std::to_string(primary.guard.port());
  char* argv[] = {self, flag.data(), nullptr};
  long sent = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the second start did not exit with status 0");
      break;
    }
    primary.wait_for(++sent);
  }
}
BENCHMARK(BM_SecondStartProcess)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecodeFullRead(benchmark::State& state) {
  std::string bytes = "\n ACTIVATE_WINDOW \u00e4\u20ac\U0001F600\xff\xc3(";
  while (bytes.size() < orv::IPC_MAX_MESSAGE) bytes += bytes;
  bytes.resize(orv::IPC_MAX_MESSAGE);
  for (auto _ : state) benchmark::DoNotOptimize(orv::decode_ipc_message(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeFullRead);

}  // namespace

int main(int argc, char** argv) {
  // The spawned second start: the guard with its real exit, nothing else.
  if (argc == 2 && std::strncmp(argv[1], kSecondStartFlag, std::strlen(kSecondStartFlag)) == 0) {
    SingleInstanceManager::Options o;
    o.port = std::atoi(argv[1] + std::strlen(kSecondStartFlag));
    SingleInstanceManager(nullptr, o).initialize();
    return 1;  // only a primary gets here
  }
  return bench::run_benchmarks("bench_guard", argc, argv);
}
