/*
 * Benchmarks register themselves during static initialization: each BENCHMARK line stores a
 * Benchmark record in a shared registry, and its builder methods set arguments, units and
 * iteration rules on that record. BENCHMARK_MAIN's runAll reads the two flags, then hands each
 * matching record to runOne once per argument, or once when it has none. runOne builds a fresh
 * State per round and calls the function. The function's range-for loop starts both clocks in
 * begin() and counts the iterations down. runOne then stops the clocks and either grows the count
 * and repeats, or prints the result line.
 */
#pragma once

// The part of Google Benchmark's interface that the programs in bench/ use, for
// builds where the library is not at hand (the Windows cross build, whose
// programs run under Wine). Each benchmark runs until it has taken at least
// --benchmark_min_time seconds (default 0.5) or its fixed iteration count, and
// one line per benchmark is printed in the library's own layout.

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace benchmark {

// The enumerator order indexes the kNames and kScale tables in unitName and inUnit, so all three
// must stay in step.
enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

class Counter {
 public:
  // runOne applies these in a fixed order: kIsIterationInvariant multiplies by the iteration
  // count, then kIsRate divides by the measured seconds, then kInvert prints 1e9 divided by the
  // value as nanoseconds.
  enum Flags : unsigned {
    kDefaults = 0,
    kIsRate = 1u << 0,
    kIsIterationInvariant = 1u << 2,
    kIsIterationInvariantRate = kIsRate | kIsIterationInvariant,
    kInvert = 1u << 31,
  };
  Counter(double value = 0, unsigned flags = kDefaults)
      : Value(value), Flags(flags) {}  // NOLINT: implicit as in the library
  double Value;
  unsigned Flags;
};

template <class T>
inline void DoNotOptimize(T&& value) {
  // Passing the value's address as an input, with a memory clobber, makes the compiler assume the
  // value is read and memory changed, so the work that produced it cannot be dropped.
  asm volatile("" : : "g"(&value) : "memory");
}

class State {
 public:
  State(std::int64_t maxIterations, std::vector<std::int64_t> args)
      : maxIterations_(maxIterations), args_(std::move(args)) {}

  struct [[maybe_unused]] Value {};  // the loop variable, never read
  class Iterator {
   public:
    explicit Iterator(std::int64_t left) : left_(left) {}
    Value operator*() const { return {}; }
    Iterator& operator++() {
      --left_;
      return *this;
    }
    // The other iterator is ignored: the loop ends when left_ reaches zero, so end() only supplies
    // a partner, and a count of zero from begin() skips the body entirely.
    bool operator!=(const Iterator&) const { return left_ > 0; }

   private:
    std::int64_t left_;
  };
  // Code a benchmark runs before its loop is not timed, but code after the loop is, because runOne
  // calls Stop only once the function returns.
  Iterator begin() {
    started_ = Clock::now();
    startedCpu_ = std::clock();
    return Iterator(skipped_ ? 0 : maxIterations_);
  }
  Iterator end() { return Iterator(0); }

  [[nodiscard]] std::int64_t range(std::size_t i = 0) const { return args_.at(i); }
  // This is the planned count even when the loop broke early; skipped runs are never printed, so
  // the mismatch does not show.
  [[nodiscard]] std::int64_t iterations() const { return maxIterations_; }
  void SetItemsProcessed(std::int64_t items) { items_ = items; }
  void SetBytesProcessed(std::int64_t bytes) { bytes_ = bytes; }
  // This does not leave the loop by itself; the caller must break, and runOne then prints the
  // message instead of timings.
  void SkipWithError(const char* message) {
    skipped_ = true;
    error_ = message;
  }

  std::map<std::string, Counter> counters;

  // For the runner: the time the loop took, measured when it is asked for.
  using Clock = std::chrono::steady_clock;
  void Stop() {
    wall_ = std::chrono::duration<double>(Clock::now() - started_).count();
    cpu_ = static_cast<double>(std::clock() - startedCpu_) / CLOCKS_PER_SEC;
  }
  double wall_ = 0, cpu_ = 0;
  std::int64_t maxIterations_, items_ = 0, bytes_ = 0;
  bool skipped_ = false;
  std::string error_;

 private:
  std::vector<std::int64_t> args_;
  Clock::time_point started_{};
  std::clock_t startedCpu_ = 0;
};

namespace internal {

// The record built by BENCHMARK; each builder method returns this, so calls chain as in
// BENCHMARK(f)->Unit(...)->UseRealTime().
struct Benchmark {
  std::string Name;
  std::function<void(State&)> Function;
  TimeUnit Shown = kNanosecond;
  std::vector<std::int64_t> Args;
  std::int64_t FixedIterations = 0;
  bool RealTime = false;

  Benchmark* Arg(std::int64_t value) {
    Args.push_back(value);
    return this;
  }
  // A nonzero count turns off both the warm-up round and the growth of the count.
  Benchmark* Iterations(std::int64_t count) {
    FixedIterations = count;
    return this;
  }
  Benchmark* UseRealTime() {
    RealTime = true;
    return this;
  }
  Benchmark* Unit(TimeUnit unit) {  // NOLINT: the library's name
    Shown = unit;
    return this;
  }
};

// The static local is built on first use, so BENCHMARK registrations running during static
// initialization in other files never find it unconstructed.
inline std::vector<std::unique_ptr<Benchmark>>& registry() {
  static std::vector<std::unique_ptr<Benchmark>> benchmarks;
  return benchmarks;
}

inline Benchmark* registerBenchmark(const char* name, void (*function)(State&)) {
  auto benchmark = std::make_unique<Benchmark>();
  benchmark->Name = name;
  benchmark->Function = function;
  registry().push_back(std::move(benchmark));
  // The registry owns the record; unique_ptr keeps the returned pointer valid when the vector
  // grows.
  return registry().back().get();
}

inline const char* unitName(TimeUnit unit) {
  static const char* const kNames[] = {"ns", "us", "ms", "s"};
  return kNames[unit];
}

inline double inUnit(double seconds, TimeUnit unit) {
  static const double kScale[] = {1e9, 1e6, 1e3, 1};
  return seconds * kScale[unit];
}

inline std::string humanRate(double perSecond) {
  const char* suffix[] = {"", "k", "M", "G"};
  int i = 0;
  // Up to three divisions, e.g. 2,500,000 prints as 2.5M, while 5e12 stops at 5000G.
  while (perSecond >= 1000 && i < 3) {
    perSecond /= 1000;
    ++i;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.6g%s", perSecond, suffix[i]);
  return text;
}

// Runs one benchmark with one argument (or none); grows the iteration count until the minimum time is reached.
inline void runOne(const Benchmark& b, const std::vector<std::int64_t>& args, double minSeconds) {
  std::string name = b.Name;
  for (std::int64_t arg : args) name += "/" + std::to_string(arg);
  if (b.FixedIterations > 0) name += "/iterations:" + std::to_string(b.FixedIterations);
  std::int64_t iterations = b.FixedIterations > 0 ? b.FixedIterations : 1;
  bool warmedUp = b.FixedIterations > 0;  // a first round loads what the benchmark caches, and is not counted
  for (;;) {
    State state(iterations, args);
    b.Function(state);
    state.Stop();
    // Only the chosen clock drives growth and the per-second rates; the printed line still shows
    // both wall and CPU time.
    double measured = b.RealTime ? state.wall_ : state.cpu_;
    if (state.skipped_) {
      std::printf("%-40s ERROR OCCURRED: '%s'\n", name.c_str(), state.error_.c_str());
      return;
    }
    if (!warmedUp) {
      warmedUp = true;
      continue;
    }
    // Example with a minimum of 0.5 s: after the warm-up, 1 iteration takes 0.01 s, so grow is 70,
    // capped at 10, giving 10. Then 0.1 s gives 7 and 70 iterations; 0.7 s is reported. A zero
    // measurement grows tenfold, and the iterations + 1 floor ensures the count always rises.
    if (b.FixedIterations == 0 && measured < minSeconds && iterations < (std::int64_t{1} << 40)) {
      double grow = measured > 0 ? 1.4 * minSeconds / measured : 10;
      iterations =
          std::max(iterations + 1, static_cast<std::int64_t>(static_cast<double>(iterations) * std::min(grow, 10.0)));
      continue;
    }
    const double n = static_cast<double>(iterations);
    std::string extra;
    if (state.bytes_ > 0)
      extra += " bytes_per_second=" + humanRate(static_cast<double>(state.bytes_) / measured) + "/s";
    if (state.items_ > 0)
      extra += " items_per_second=" + humanRate(static_cast<double>(state.items_) / measured) + "/s";
    for (const auto& [counterName, counter] : state.counters) {
      double value = counter.Value;
      if (counter.Flags & Counter::kIsIterationInvariant) value *= n;
      if (counter.Flags & Counter::kIsRate) value /= measured;
      if (counter.Flags & Counter::kInvert) {
        char perItem[32];
        std::snprintf(perItem, sizeof perItem, "%.6gns", 1e9 / value);
        extra += " " + counterName + "=" + perItem;
        continue;
      }
      extra += " " + counterName + "=" + humanRate(value);
    }
    // Time columns are the totals divided by the iteration count, scaled to the benchmark's unit.
    std::printf("%-40s %10.3g %s %10.3g %s %10" PRId64 "%s\n", name.c_str(), inUnit(state.wall_ / n, b.Shown),
                unitName(b.Shown), inUnit(state.cpu_ / n, b.Shown), unitName(b.Shown), iterations, extra.c_str());
    std::fflush(stdout);
    return;
  }
}

inline int runAll(int argc, char** argv) {
  std::regex filter(".*");
  double minSeconds = 0.5;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.starts_with("--benchmark_filter=")) {
      // 19 and 21 are the lengths of the two flag prefixes; text that atof cannot read gives 0,
      // which reports right after the warm-up round.
      filter = std::regex(arg.substr(19));
    } else if (arg.starts_with("--benchmark_min_time=")) {
      minSeconds = std::atof(arg.c_str() + 21);
    } else {
      // Any other flag ends the program before a single benchmark runs.
      std::fprintf(stderr, "%s: unrecognized command-line flag: %s\n", argv[0], argv[i]);
      return 1;
    }
  }
  std::printf("%-40s %13s %13s %10s\n", "Benchmark", "Time", "CPU", "Iterations");
  for (const auto& b : registry()) {
    // regex_search matches anywhere in the bare name, before arguments are appended, so a filter
    // such as Small selects BM_CheckSmallPage.
    if (!std::regex_search(b->Name, filter)) continue;
    if (b->Args.empty()) {
      runOne(*b, {}, minSeconds);
    } else {
      for (std::int64_t arg : b->Args) runOne(*b, {arg}, minSeconds);
    }
  }
  return 0;
}

}  // namespace internal
}  // namespace benchmark

#define QM_BENCHMARK_CONCAT2(a, b) a##b
// The extra level expands __LINE__ before pasting, so each BENCHMARK line gets its own variable;
// two on one line would collide.
#define QM_BENCHMARK_CONCAT(a, b) QM_BENCHMARK_CONCAT2(a, b)
#define BENCHMARK(function)                                                                              \
  [[maybe_unused]] static ::benchmark::internal::Benchmark* QM_BENCHMARK_CONCAT(qmBenchmark, __LINE__) = \
      ::benchmark::internal::registerBenchmark(#function, function)
#define BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return ::benchmark::internal::runAll(argc, argv); }
