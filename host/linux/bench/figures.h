#pragma once
// Summaries of repeated measurements, printed one figure per line.

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace lirra::bench {

// Prints "  <label>  median <m> <unit> (min <a>, max <b>, n = <count>)"; "no sample" when empty.
inline void printFigure(const std::string& label, std::vector<double> samples, const char* unit) {
  if (samples.empty()) {
    std::printf("  %-58s no sample\n", label.c_str());
    return;
  }
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  const double median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  std::printf("  %-58s median %8.1f %s (min %.1f, max %.1f, n = %zu)\n", label.c_str(), median, unit, samples.front(),
              samples.back(), n);
  std::fflush(stdout);
}

// Prints the machine's one-minute load average: the machine is shared, and figures taken while
// other work runs are to be read with that in mind.
inline void printMachineLoad() {
  double load = -1;
  if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(file, "%lf", &load) != 1) load = -1;
    std::fclose(file);
  }
  std::printf("  %-58s %8.2f on %u cores\n", "machine load (1-minute average) at the end", load,
              std::thread::hardware_concurrency());
  std::fflush(stdout);
}

}  // namespace lirra::bench
