/* What the libxlsxwriter reference programs share: their peak resident
 * size in kilobytes written to a file. Returns 0, or 1 when the file cannot
 * be written. */
#ifndef DRAVIX_BENCH_XLSXWRITER_PEAK_H
#define DRAVIX_BENCH_XLSXWRITER_PEAK_H

#include <stdio.h>
#include <sys/resource.h>

static int write_peak(const char* path) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  FILE* peak = fopen(path, "w");
  if (!peak) return 1;
  fprintf(peak, "%ld\n", usage.ru_maxrss);
  fclose(peak);
  return 0;
}

#endif
