#!/usr/bin/python3
"""Expected values of the conditional format evaluation tests, computed
independently of the engine: percentiles by linear interpolation, averages
and population standard deviations with the statistics module, dates with
datetime. Writes expected.txt as "name value" lines."""

import datetime
import statistics
from pathlib import Path


def percentile(sorted_values, p):
    # Linear interpolation between closest ranks, as the "percentile" threshold does.
    pos = (len(sorted_values) - 1) * p / 100
    k = int(pos)
    if pos == k or k + 1 >= len(sorted_values):
        return sorted_values[k]
    return sorted_values[k] * (k + 1 - pos) + sorted_values[k + 1] * (pos - k)


def serial(d):
    return (d - datetime.date(1899, 12, 30)).days


lines = []
lines.append(f"percentile50_1to4 {percentile([1, 2, 3, 4], 50)!r}")
lines.append(f"percentile90_1to4 {percentile([1, 2, 3, 4], 90)!r}")

avg_values = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 40, -20, 25]
mean = statistics.fmean(avg_values)
sd = statistics.pstdev(avg_values)
lines.append(f"avg_mean {mean!r}")
lines.append(f"avg_pstdev {sd!r}")
for k in (1, 2):
    above = [v for v in avg_values if v >= mean + k * sd]
    below = [v for v in avg_values if v <= mean - k * sd]
    lines.append(f"above_sd{k} " + ";".join(str(v) for v in above))
    lines.append(f"below_sd{k} " + ";".join(str(v) for v in below))
lines.append("above_plain " + ";".join(str(v) for v in avg_values if v > mean))

# A Wednesday, and the days that "last week" covers (Sunday to Saturday before).
today = datetime.date(2026, 12, 9)
assert today.isoweekday() == 3
lines.append(f"today {serial(today)}")
start = today - datetime.timedelta(days=(today.isoweekday() % 7) + 7)
last_week = [serial(start + datetime.timedelta(days=i)) for i in range(7)]
lines.append("last_week " + ";".join(str(v) for v in last_week))
lines.append("last_week_days_ago " + ";".join(str(serial(today) - v) for v in last_week))

Path(__file__).with_name("expected.txt").write_text("\n".join(lines) + "\n")
