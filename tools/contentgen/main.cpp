// riffbox-contentgen: builds the content pack.
//   riffbox-contentgen --out DIR [--prerender | --no-prerender] [--jobs N]
//   riffbox-contentgen --out DIR --test-pack
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "contentgen/PackBuilder.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: riffbox-contentgen --out DIR [--test-pack] [--prerender | --no-prerender]\n"
               "                          [--jobs N] [--date YYYY-MM-DD] [--soundfont FILE]\n"
               "  default     databases, manifest and the packages a new user meets first\n"
               "  --prerender render every package (a distributable pack; takes hours)\n"
               "  --test-pack the small fixed pack the tests use\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  bool testPack = false;
  contentgen::PrerenderMode mode = contentgen::PrerenderMode::Starter;
  // hardware_concurrency may return 0, so the default thread count is held to at least 1.
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string date;
  std::string soundFont;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last on the line fails this test, and so falls
    // through to the unknown-argument branch.
    const bool hasValue = i + 1 < argc;
    if (arg == "--out" && hasValue) {
      out = argv[++i];
    } else if (arg == "--test-pack") {
      testPack = true;
    } else if (arg == "--prerender") {
      mode = contentgen::PrerenderMode::All;
    } else if (arg == "--no-prerender") {
      mode = contentgen::PrerenderMode::None;
    } else if (arg == "--jobs" && hasValue) {
      // atoi gives 0 for text that is not a number, so for example "--jobs x" and "--jobs 0" both
      // run with one thread.
      jobs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--date" && hasValue) {
      date = argv[++i];
    } else if (arg == "--soundfont" && hasValue) {
      soundFont = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "riffbox-contentgen: unknown argument '%s'\n", arg.c_str());
      Usage();
      return 2;
    }
  }
  // --out is the only required argument; without it the usage is shown and the exit code is 2, the
  // same as for a bad argument.
  if (out.empty()) {
    Usage();
    return 2;
  }
  contentgen::PackBuildOptions options =
      testPack ? contentgen::TestPackOptions() : contentgen::PackBuildOptions{};
  if (!testPack) options.prerender = mode;
  options.threads = jobs;
  if (!date.empty()) options.pack.createDate = date;
  options.soundFont = soundFont;
  contentgen::PackBuildReport report;
  std::string error;
  // Progress lines from the builder go to stderr with the tool prefix, which keeps stdout for the
  // final report.
  const bool ok = contentgen::BuildContentPack(out, options, &report, &error, [](const std::string& line) {
    std::fprintf(stderr, "riffbox-contentgen: %s\n", line.c_str());
  });
  if (!ok) {
    std::fprintf(stderr, "riffbox-contentgen: %s\n", error.c_str());
    return 1;
  }
  auto times = report.renderTimes;
  std::sort(times.begin(), times.end());
  // The times are sorted and the median takes index size/2, the upper middle for even counts: four
  // times give index 2.
  const double median = times.empty() ? 0 : times[times.size() / 2];
  // The p95 index is size*95/100, held below size: 10 times give index 9, 100 give index 95 and a
  // single time gives index 0.
  const double p95 = times.empty() ? 0 : times[std::min(times.size() - 1, times.size() * 95 / 100)];
  std::printf("blocks offered: %zu\npackages in manifest: %zu\npackages rendered: %zu\n", report.blocks,
              report.packages, report.rendered);
  std::printf("databases: %.2f s\nrendering: %.1f s (median %.2f s, p95 %.2f s per package)\n",
              report.databaseSeconds, report.renderSeconds, median, p95);
  // The average size is printed only when packages were rendered, so the division never sees a
  // zero count.
  if (report.rendered) {
    std::printf("package size: %.0f KB average\n", report.renderedBytes / 1024.0 / report.rendered);
  }
  return 0;
}
